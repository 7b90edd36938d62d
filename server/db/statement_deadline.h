#pragma once

#include <chrono>

class QSqlDatabase;
struct sqlite3;

// While it lives, a statement that runs on the connection past `deadline`, or after the request that the
// thread works for was given up (RequestScope), is interrupted and fails, so that a read ends in its time
// whatever slows it (a starved processor, temporary B-trees on a busy disk) and nobody reads for a
// request that nobody waits for. SQLite looks every few thousand steps of a statement.
class statement_deadline_t {
  public:
    using clock_t = std::chrono::steady_clock;

    statement_deadline_t(QSqlDatabase& db, clock_t::time_point deadline);
    ~statement_deadline_t();
    statement_deadline_t(const statement_deadline_t&) = delete;
    statement_deadline_t& operator=(const statement_deadline_t&) = delete;

    // Whether a statement was interrupted for it.
    bool Interrupted() const { return interrupted_; }

  private:
    static int Check(void* self);

    sqlite3* handle_;
    const clock_t::time_point deadline_;
    bool interrupted_ = false;
};
