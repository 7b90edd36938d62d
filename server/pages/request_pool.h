#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QFutureInterface>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <optional>

#include "request_reply.h"
#include "request_turns.h"

class QTimer;

// Threads on which requests are worked out off the event loop, shared between the local users that ask
// (the uid at the other end of a connection) and the product accounts they ask for as RequestTurns
// says: a few requests of each user and account running and a few waiting at most, all users but root
// together all threads but a few, and the waiting requests started in turns between their users and
// accounts, so that nobody's requests wait behind one user's or one account's. A request that finds no
// waiting place, and one that gives its place up to another owner's, is answered that the server is
// busy. A pool may space the starts of each user's requests, which bounds how many it works out in a
// second.
//
// A request that waited is judged again on the loop just before its work starts, and every request just
// before its answer is handed over, so that a session ended, an account deleted or a role taken away
// meanwhile counts (one that starts as it arrives was judged a moment before); it
// is dropped when its connection gives it up (cancels the reply's future), and answered by its due
// time whatever its work does. The work runs in a RequestScope that ends with the request, so that
// its reads and child processes end too. The answer's text is made on the pool's thread. Everything
// but the work runs on the thread that owns the pool, the event loop.
class RequestPool : public QObject {
    Q_OBJECT
  public:
    using clock_t = std::chrono::steady_clock;

    struct limits_t : RequestTurns::shares_t {
        // From a request's arrival: when its work has to end (its reads, its child processes), and
        // when it is answered whatever its work does.
        std::chrono::milliseconds workDue{25000};
        std::chrono::milliseconds answerDue{30000};
    };

    // One request's work, in the order of its steps.
    struct job_t {
        uid_t user = uid_t(-1);  // the local account that sent it
        QString account;         // the product account it acts for; empty: none
        clock_t::time_point arrival = clock_t::now();
        // On the loop, just before the work of a request that waited would start: the answer that the
        // request gets now instead, if it gets one.
        std::function<std::optional<QJsonObject>()> admit;
        // On a thread of the pool: the answer.
        std::function<QJsonObject()> work;
        // On the loop, once the work is done: the answer to hand over instead of the work's, if any.
        std::function<std::optional<QJsonObject>()> settle;
        // The answer when the request's time is up before it is done.
        QJsonObject overdue;
    };

    static constexpr const char* kBusy = "Server busy, try again in a few seconds.";

    explicit RequestPool(const limits_t& limits, QObject* parent = nullptr);
    // Gives every request up and waits for the works that still run.
    ~RequestPool() override;

    // The answer, worked out later; or, at once, the busy answer.
    request_reply_t Submit(job_t job);

    // Requests whose work runs, and requests that wait for a thread.
    int Running() const;
    int Waiting() const;

  private:
    struct entry_t {
        quint64 id = 0;
        job_t job;
        QFutureInterface<QByteArray> promise;
        // Set when the request was answered before its work ended: the work is to end too.
        std::shared_ptr<std::atomic<bool>> givenUp = std::make_shared<std::atomic<bool>>(false);
        bool running = false;
        bool waited = false;  // it did not start on its arrival
        bool answered = false;
    };
    using entries_t = std::list<entry_t>;

    // Starts what may start, in turns, and drops what nobody waits for any more.
    void Pump();
    // Pumps again when the first request held back only by its user's last start may start.
    void PumpWhenSpaced(clock_t::time_point now);
    // Whether a request that has to wait finds a place, answering those that give theirs up to it.
    bool Seat(quint64 id);
    void Start(entry_t& entry, clock_t::time_point now);
    void WorkDone(quint64 id, const QByteArray& text);
    void Overdue(quint64 id);
    static void Answer(entry_t& entry, const QByteArray& text);
    // Forgets a request that no work runs for, telling its future that nothing more comes.
    entries_t::iterator Drop(entries_t::iterator entry);
    entries_t::iterator Find(quint64 id);

    const limits_t limits_;
    entries_t entries_;
    RequestTurns turns_;
    quint64 nextId_ = 1;
    QTimer* spacing_;
    // Declared last: its destruction waits for the works still running, which report to this object.
    QThreadPool threads_;
};
