#pragma once

#include <QObject>
#include <QString>
#include <chrono>

class QJsonObject;
class QTimer;

// The self-test page's two requests: the state of the last self-test, and a new self-test. Each leaves
// its outcome in lastError: empty on success, else the text for the screen to show.
//
// The server only asks the engine for the test (through a marker that the engine looks for every few
// seconds) and answers before the test has run, so the state read right after the request is still the
// previous test's. runSelfTest therefore goes on reading the state every `period`, without blocking the
// window, until it tells of a newer test (selftestFinished) or `limit` has passed; `busy` holds meanwhile.
class SelfTestPage : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  public:
    static constexpr std::chrono::milliseconds kPeriod{2000};
    // The engine looks for requests every 10 s; a test takes it a moment.
    static constexpr std::chrono::milliseconds kLimit{60000};
    // The text of lastError when the engine has not run the test within the limit.
    static constexpr const char kNotRun[] = "Результат самотестирования ещё не получен";

    explicit SelfTestPage(QObject* parent = nullptr, std::chrono::milliseconds period = kPeriod,
                          std::chrono::milliseconds limit = kLimit);

    QString lastError() const { return lastError_; }
    bool busy() const { return busy_; }

    // {"success", "time", "integrity", "ravlo"} as JSON text, or an empty text when it could not be read.
    Q_INVOKABLE QString getSelftestInfo();
    // Asks the engine, through the server, for a self-test now; nothing while one asked for is awaited.
    Q_INVOKABLE void runSelfTest();

  signals:
    void lastErrorChanged();
    void busyChanged();
    // The self-test asked for has run: getSelftestInfo() tells its result.
    void selftestFinished();

  private:
    void Requested(const QJsonObject& answer, const QString& error);
    void Reread();
    void Reread(const QJsonObject& answer, const QString& error);
    void Finish(const QString& error);
    void SetLastError(const QString& error);
    void SetBusy(bool busy);

    const int rereads_;
    QTimer* timer_;
    bool busy_ = false;
    // The time of the last test before the request, and the re-reads left.
    QString before_;
    int left_ = 0;
    QString lastError_;
};
