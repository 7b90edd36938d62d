#pragma once

#include <QSqlDatabase>
#include <QString>
#include <chrono>
#include <exception>
#include <mutex>
#include <utility>

#include "request_scope.h"
#include "server_log.h"
#include "statement_deadline.h"
#include "transaction_wrapper.h"

// One SQLite file behind one Qt connection and one mutex, and the frame that every operation on it
// runs in. Both server connections are built on it.
class sql_connection_t {
  public:
    // How long a read that a client waits for may take, its wait for the connection included: a
    // console waits 35 s for an answer, and a lock of the file may add the busy timeout. A read for a
    // request (RequestScope) ends by the request's due time too, whatever steps came before it.
    static constexpr std::chrono::milliseconds kReadLimit{25000};

    // name: a prefix for the Qt connection name, which is made unique per object.
    sql_connection_t(const QString& name, int busyTimeoutMs);
    ~sql_connection_t();
    sql_connection_t(const sql_connection_t&) = delete;
    sql_connection_t& operator=(const sql_connection_t&) = delete;

    // Opens an existing database file read-write; a missing file is an error, never created. Every
    // failure is logged and thrown as std::logic_error ("Cannot add database", "Cannot open database",
    // "Transactions are not supported"). Once open, later calls keep the first file.
    void Open(const QString& path);
    bool IsOpen();

    // The operation frame: under the mutex and inside one transaction, body(db, transaction) runs its
    // statements and marks the transaction for commit when they all succeeded. An exception from the
    // body is logged and gives `failure`, rolled back; a failure to begin or to commit leaves as
    // std::runtime_error("internal error"), rolled back.
    template <typename Result, typename Body>
    Result Run(transaction_wrapper_t::Access access, Result failure, Body&& body);

    // The same frame for an operation that someone waits for: waiting for the mutex and running the
    // statements end within `limit` together, and by the due time of the request that the thread works
    // for, and a statement ends when that request is given up. Past either the wait is given up or the
    // running statement interrupted, and the operation gives `failure` (whatever the body made of its
    // interrupted statement), logged. A lock of the file held by another process may add the busy
    // timeout.
    template <typename Result, typename Body>
    Result RunWithin(std::chrono::milliseconds limit, transaction_wrapper_t::Access access, Result failure,
                     Body&& body);

  private:
    // The frame of Run, the mutex held.
    template <typename Result, typename Body>
    Result RunLocked(transaction_wrapper_t::Access access, Result failure, Body&& body);
    void LogLimit(const char* what, statement_deadline_t::clock_t::time_point start,
                  statement_deadline_t::clock_t::time_point deadline) const;

    std::timed_mutex mutex_;
    const QString name_;
    const int busyTimeoutMs_;
    QSqlDatabase db_;
};

template <typename Result, typename Body>
Result sql_connection_t::Run(transaction_wrapper_t::Access access, Result failure, Body&& body) {
    std::lock_guard<std::timed_mutex> lock(mutex_);
    return RunLocked(access, std::move(failure), std::forward<Body>(body));
}

template <typename Result, typename Body>
Result sql_connection_t::RunWithin(std::chrono::milliseconds limit, transaction_wrapper_t::Access access,
                                   Result failure, Body&& body) {
    const statement_deadline_t::clock_t::time_point start = statement_deadline_t::clock_t::now();
    const statement_deadline_t::clock_t::time_point deadline = RequestScope::Due(start + limit);
    // A request whose time is up, or that nobody waits for, reads nothing more.
    if (start >= deadline || RequestScope::GivenUp()) {
        qCDebug(lcServerDb).noquote()
            << name_ + ": the request is due or given up, nothing more is read for it";
        return failure;
    }
    std::unique_lock<std::timed_mutex> lock(mutex_, deadline);
    if (!lock.owns_lock()) {
        LogLimit("the connection stayed busy", start, deadline);
        return failure;
    }
    return RunLocked(access, failure, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        const statement_deadline_t bound(db, deadline);
        Result result = body(db, transaction);
        if (!bound.Interrupted()) return result;
        // A listing's loop ends at an interrupted step as at its last row: what it read is not the answer.
        if (RequestScope::GivenUp()) {
            qCDebug(lcServerDb).noquote() << name_ + ": the request was given up, its statement interrupted";
        } else {
            LogLimit("a statement ran too long and was interrupted", start, deadline);
        }
        transaction.commit_changes(false);
        return failure;
    });
}

template <typename Result, typename Body>
Result sql_connection_t::RunLocked(transaction_wrapper_t::Access access, Result failure, Body&& body) {
    transaction_wrapper_t transaction(db_, access);
    Result result = failure;
    try {
        result = body(db_, transaction);
    } catch (const std::exception& e) {
        qCWarning(lcServerDb).noquote() << "Exception: " + QString::fromLocal8Bit(e.what());
        transaction.commit_changes(false);
        result = std::move(failure);
    }
    transaction.Finish();
    return result;
}
