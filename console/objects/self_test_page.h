#pragma once

#include <QObject>
#include <QString>
#include <chrono>

class PendingRequests;
class QTimer;
struct server_answer_t;

// The self-test page's two requests: the state of the last self-test, and a new self-test. Each leaves
// its outcome in lastError: empty on success, else the text for the screen to show. Nothing waits for the
// server, which may take half a minute to tell the state (it asks the service manager): `busy` holds
// while a request is under way, and `info` changes when the state has been read.
//
// The server only asks the engine for the test (through a marker that the engine looks for every few
// seconds) and answers before the test has run, so the state read right after the request is still the
// previous test's. runSelfTest therefore goes on reading the state every `period` until it tells of a
// newer test (selftestFinished) or `limit` has passed; `busy` holds meanwhile.
class SelfTestPage : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // While a self-test asked for is awaited.
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    // The state last read: {"success", "time", "integrity", "ravlo"} as JSON text; empty until one was read,
    // and after a reading that failed.
    Q_PROPERTY(QString info READ info NOTIFY infoChanged)
  public:
    static constexpr std::chrono::milliseconds kPeriod{2000};
    // The engine looks for requests every 10 s; a test takes it a moment.
    static constexpr std::chrono::milliseconds kLimit{60000};
    // The text of lastError when the engine has not run the test within the limit.
    static constexpr const char kNotRun[] = "Результат самотестирования ещё не получен";

    explicit SelfTestPage(QObject* parent = nullptr, std::chrono::milliseconds period = kPeriod,
                          std::chrono::milliseconds limit = kLimit);

    QString lastError() const { return lastError_; }
    bool busy() const;
    bool running() const { return waiting_; }
    QString info() const { return info_; }

    // Asks for the state of the last self-test: `info`.
    Q_INVOKABLE void getSelftestInfo();
    // Asks the engine, through the server, for a self-test now; nothing while one asked for is awaited.
    Q_INVOKABLE void runSelfTest();

  signals:
    void lastErrorChanged();
    void busyChanged();
    void runningChanged();
    void infoChanged();
    // The self-test asked for has run: `info` tells its result.
    void selftestFinished();

  private:
    // Takes in a reading of the state; whether it was read.
    bool Read(const server_answer_t& state);
    void Requested(const server_answer_t& answer);
    void Reread();
    void Reread(const server_answer_t& state);
    void Finish(const QString& error);
    void SetLastError(const QString& error);
    void SetWaiting(bool waiting);

    const int rereads_;
    QTimer* timer_;
    PendingRequests* requests_;
    // A self-test asked for is awaited.
    bool waiting_ = false;
    // The time of the last test before the request, and the re-reads left.
    QString before_;
    int left_ = 0;
    QString info_;
    QString lastError_;
};
