#pragma once

#include <QString>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "request_scope.h"
#include "sql_connection.h"

// Several connections to one file for the reads that clients wait for, so that no client's reads hold
// another's: WAL lets all of them read at once, also while a writer commits. A read takes a free
// connection and gives it back when done; while all are busy it waits for one, within its own limit.
// As many as the server runs long actions at once, each of which reads on one connection at a time, so
// that a read of the server's own threads always finds one.
class sql_reader_pool_t {
  public:
    static constexpr size_t kReaders = 8;

    // name: a prefix for the Qt connection names.
    sql_reader_pool_t(const QString& name, int busyTimeoutMs, size_t readers = kReaders);
    sql_reader_pool_t(const sql_reader_pool_t&) = delete;
    sql_reader_pool_t& operator=(const sql_reader_pool_t&) = delete;

    // Opens every connection on the existing file, as sql_connection_t::Open (which throws).
    void Open(const QString& path);

    // sql_connection_t::RunWithin on a free connection: the wait for one counts against `limit` too, and
    // ends with the request that the calling thread works for, by its due time or once it is given up.
    template <typename Result, typename Body>
    Result RunWithin(std::chrono::milliseconds limit, transaction_wrapper_t::Access access, Result failure,
                     Body&& body);

    // sql_connection_t::Run on a free connection, waiting for one as long as it takes: only for the check
    // at the server's start, before any client can read.
    template <typename Result, typename Body>
    Result Run(transaction_wrapper_t::Access access, Result failure, Body&& body);

  private:
    using clock_t = std::chrono::steady_clock;

    // A connection taken from the free ones, given back when it ends.
    class lease_t {
      public:
        lease_t(sql_reader_pool_t& pool, sql_connection_t* connection)
            : pool_(pool), connection_(connection) {}
        ~lease_t();
        lease_t(const lease_t&) = delete;
        lease_t& operator=(const lease_t&) = delete;
        sql_connection_t* operator->() const { return connection_; }
        explicit operator bool() const { return connection_ != nullptr; }

      private:
        sql_reader_pool_t& pool_;
        sql_connection_t* connection_;
    };

    // A free connection, or none when all stayed busy until `deadline`, or the request that the calling
    // thread works for was given up meanwhile (logged).
    sql_connection_t* Take(clock_t::time_point deadline, std::chrono::milliseconds limit);
    sql_connection_t* Take();
    void Give(sql_connection_t* connection);

    std::vector<std::unique_ptr<sql_connection_t>> readers_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<sql_connection_t*> free_;
    const QString name_;
};

template <typename Result, typename Body>
Result sql_reader_pool_t::RunWithin(std::chrono::milliseconds limit, transaction_wrapper_t::Access access,
                                    Result failure, Body&& body) {
    const clock_t::time_point deadline = RequestScope::Due(clock_t::now() + limit);
    const lease_t reader(*this, Take(deadline, limit));
    if (!reader) return failure;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_t::now());
    return reader->RunWithin(std::max(left, std::chrono::milliseconds(0)), access, std::move(failure),
                             std::forward<Body>(body));
}

template <typename Result, typename Body>
Result sql_reader_pool_t::Run(transaction_wrapper_t::Access access, Result failure, Body&& body) {
    const lease_t reader(*this, Take());
    return reader->Run(access, std::move(failure), std::forward<Body>(body));
}
