#include "sqlite_connection.h"

#include <sqlite3.h>

sqlite_connection_t::sqlite_connection_t(const std::string& path, int busyTimeoutMs) {
    sqlite3* db = nullptr;
    // A connection is used by the one thread that opened it: no lock around every call (a bound value, a
    // step), which the journal writer makes millions of in a flood.
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        openError_ = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        return;
    }
    sqlite3_busy_timeout(db, busyTimeoutMs);
    db_ = db;
}

sqlite_connection_t::~sqlite_connection_t() { sqlite3_close(db_); }

std::string sqlite_connection_t::Error() const { return db_ ? sqlite3_errmsg(db_) : openError_; }

bool sqlite_connection_t::Exec(const std::string& sql) {
    return db_ && sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}
