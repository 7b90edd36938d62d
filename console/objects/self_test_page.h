#pragma once

#include <QObject>
#include <QString>

// The self-test page's two requests: the state of the last self-test, and a new self-test. Each leaves
// its outcome in lastError: empty on success, else the text for the screen to show.
class SelfTestPage : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
  public:
    explicit SelfTestPage(QObject* parent = nullptr);

    QString lastError() const { return lastError_; }

    // {"success", "time", "integrity", "ravlo"} as JSON text, or an empty text when it could not be read.
    Q_INVOKABLE QString getSelftestInfo();
    // Asks the engine, through the server, for a self-test now.
    Q_INVOKABLE void runSelfTest();

  signals:
    void lastErrorChanged();

  private:
    void SetLastError(const QString& error);

    QString lastError_;
};
