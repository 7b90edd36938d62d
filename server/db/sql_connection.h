#pragma once

#include <QDebug>
#include <QSqlDatabase>
#include <QString>
#include <exception>
#include <mutex>
#include <utility>

#include "transaction_wrapper.h"

// One SQLite file behind one Qt connection and one mutex, and the frame that every operation on it
// runs in. Both server connections are built on it.
class sql_connection_t {
  public:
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

  private:
    std::mutex mutex_;
    const QString name_;
    const int busyTimeoutMs_;
    QSqlDatabase db_;
};

template <typename Result, typename Body>
Result sql_connection_t::Run(transaction_wrapper_t::Access access, Result failure, Body&& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    transaction_wrapper_t transaction(db_, access);
    Result result = failure;
    try {
        result = body(db_, transaction);
    } catch (const std::exception& e) {
        qWarning().noquote() << "Exception: " + QString::fromLocal8Bit(e.what());
        transaction.commit_changes(false);
        result = std::move(failure);
    }
    transaction.Finish();
    return result;
}
