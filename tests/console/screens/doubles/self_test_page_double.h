#pragma once

#include <QObject>

#include "double_recorder.h"

class SelfTestPageDouble : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  public:
    explicit SelfTestPageDouble(QObject* parent = nullptr)
        : QObject(parent), recorder_(this, "SelfTestPage") {}

    QString lastError() const { return recorder_.Read<QString>("lastError"); }
    bool busy() const { return recorder_.Read<bool>("busy"); }

    Q_INVOKABLE QString getSelftestInfo() { return recorder_.Call<QString>("getSelftestInfo"); }
    Q_INVOKABLE void runSelfTest() { recorder_.Call("runSelfTest"); }

  signals:
    void lastErrorChanged();
    void busyChanged();
    void selftestFinished();

  private:
    DoubleRecorder recorder_;
};
