#pragma once

#include <string>

struct sqlite3;

// One engine connection to an existing database file, for the thread that opens it. It never creates
// the file (a missing database is a failed open, not a new empty one) and always waits for a busy file,
// so that a read meeting the server's write is delayed rather than read as "no rows".
class sqlite_connection_t {
public:
    static constexpr int kDefaultBusyTimeoutMs = 5000;

    explicit sqlite_connection_t(const std::string& path, int busyTimeoutMs = kDefaultBusyTimeoutMs);
    ~sqlite_connection_t();
    sqlite_connection_t(const sqlite_connection_t&) = delete;
    sqlite_connection_t& operator=(const sqlite_connection_t&) = delete;

    bool IsOpen() const { return db_ != nullptr; }
    sqlite3* Handle() const { return db_; }
    // The reason of a failed open, or the connection's last error.
    std::string Error() const;

    // Runs statements without results; false with Error() set on failure.
    bool Exec(const std::string& sql);

private:
    sqlite3* db_ = nullptr;
    std::string openError_;
};
