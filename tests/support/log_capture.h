#pragma once

#include <QString>
#include <QtGlobal>

// Collects everything the code under test logs through Qt while the object lives.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QString Text() const;

  private:
    QtMessageHandler previous_;
};
