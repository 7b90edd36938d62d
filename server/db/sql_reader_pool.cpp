/*
 * Hands out a fixed set of reader connections to one file. The constructor puts each connection
 * both in the owning list and on the free stack. Take pops a free connection under the mutex,
 * waiting on the condition variable while the stack is empty. A lease gives its connection back
 * through Give, which wakes one waiter. Open opens every reader on the file and must come before
 * reads take them.
 */
#include "sql_reader_pool.h"

#include "server_log.h"

sql_reader_pool_t::sql_reader_pool_t(const QString& name, int busyTimeoutMs, size_t readers) : name_(name) {
    for (size_t i = 0; i < readers; ++i) {
        readers_.push_back(std::make_unique<sql_connection_t>(name, busyTimeoutMs));
        free_.push_back(readers_.back().get());
    }
}

// A lease made from a null Take, when no reader came in time or the request was given up, has
// nothing to give back.
sql_reader_pool_t::lease_t::~lease_t() {
    if (connection_) pool_.Give(connection_);
}

void sql_reader_pool_t::Open(const QString& path) {
    for (const auto& reader : readers_) reader->Open(path);
}

sql_connection_t* sql_reader_pool_t::Take(clock_t::time_point deadline, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    // A loop, not a single wait: a wake-up may be spurious, or may find the stack emptied again by
    // another waiter.
    while (free_.empty()) {
        // Nothing wakes the wait when the request is given up: it looks now and then.
        if (RequestScope::GivenUp()) {
            qCDebug(lcServerDb).noquote()
                << name_ + ": the request was given up while it waited for a reader";
            return nullptr;
        }
        const clock_t::time_point now = clock_t::now();
        if (now >= deadline) {
            qCWarning(lcServerDb).noquote() << name_ +
                                                   ": every reader stayed busy, the read is given up after " +
                                                   QString::number(limit.count()) + " ms";
            return nullptr;
        }
        // Sleeps at most kGivenUpPoll at a time, so a given-up request is noticed within one poll
        // even while the deadline is still far off.
        freed_.wait_until(lock, std::min(deadline, now + RequestScope::kGivenUpPoll));
    }
    // A stack: the connection given back last is taken first.
    sql_connection_t* connection = free_.back();
    free_.pop_back();
    return connection;
}

sql_connection_t* sql_reader_pool_t::Take() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Has no deadline: it blocks until some lease ends.
    freed_.wait(lock, [this] { return !free_.empty(); });
    sql_connection_t* connection = free_.back();
    free_.pop_back();
    return connection;
}

void sql_reader_pool_t::Give(sql_connection_t* connection) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        free_.push_back(connection);
    }
    // Notifying after the lock is released lets the woken waiter take the mutex at once.
    freed_.notify_one();
}
