/*
 * Self-test page double whose four properties are all scripted reads. runSelfTest only records the
 * call, and no code in this class emits selftestFinished or runningChanged.
 */
#pragma once

#include <QObject>

#include "double_recorder.h"

// `info` is scripted as a property; getSelftestInfo() tells it again from the event loop.
class SelfTestPageDouble : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(QString info READ info NOTIFY infoChanged)
  public:
    explicit SelfTestPageDouble(QObject* parent = nullptr)
        : QObject(parent), recorder_(this, "SelfTestPage") {}

    QString lastError() const { return recorder_.Read<QString>("lastError"); }
    bool busy() const { return recorder_.Read<bool>("busy"); }
    bool running() const { return recorder_.Read<bool>("running"); }
    QString info() const { return recorder_.Read<QString>("info"); }

    Q_INVOKABLE void getSelftestInfo() {
        recorder_.Call("getSelftestInfo");
        // Only the change notice is deferred; the value itself comes from the script when info is
        // read, so whatever the script holds once the loop turns is what the screen sees.
        recorder_.Later([this] { emit infoChanged(); });
    }
    Q_INVOKABLE void runSelfTest() { recorder_.Call("runSelfTest"); }

  signals:
    void lastErrorChanged();
    void busyChanged();
    void runningChanged();
    void infoChanged();
    void selftestFinished();

  private:
    DoubleRecorder recorder_;
};
