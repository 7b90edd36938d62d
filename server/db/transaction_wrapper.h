#pragma once

class QSqlDatabase;

// One transaction of one data-layer operation. It begins on construction and ends only through
// Finish(), which commits when the operation marked success and rolls back otherwise; the destructor
// only rolls back what an exception left open, so a failed commit is always reported to the caller.
class transaction_wrapper_t {
  public:
    enum class Access {
        kRead,   // a deferred transaction: one consistent snapshot of the file for every statement
        kWrite,  // takes the write lock at once, so that a read followed by a write never meets a stale
                 // snapshot
    };

    // A failure to begin is logged and thrown as std::runtime_error("internal error").
    transaction_wrapper_t(QSqlDatabase& db, Access access);
    ~transaction_wrapper_t();
    transaction_wrapper_t(const transaction_wrapper_t&) = delete;
    transaction_wrapper_t& operator=(const transaction_wrapper_t&) = delete;

    void commit_changes(bool commit) { commit_ = commit; }

    // Commits when marked, otherwise rolls back. A failed commit is rolled back, so that the connection
    // takes the next operation, and then thrown as std::runtime_error("internal error").
    void Finish();

  private:
    void Rollback();

    bool commit_ = false;
    bool open_ = false;
    QSqlDatabase* db_;
};
