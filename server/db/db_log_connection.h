#pragma once

#include <QString>
#include <memory>

#include "sql_connection.h"

// The server's connection to the traffic-journal database, in the same frame as DbConnection. When an
// operation needs both files it takes this connection first and DbConnection second, never the other
// way round.
class db_log_connection {
  public:
    static constexpr int kBusyTimeoutMs = 5000;

    // The process's connection, made on the first call; the program connects it to st::Settings::dbLogPath_.
    static std::shared_ptr<db_log_connection> GetInstance();

    // A connection of its own, for tests that open other files.
    explicit db_log_connection(int busyTimeoutMs = kBusyTimeoutMs);
    db_log_connection(const db_log_connection&) = delete;
    db_log_connection& operator=(const db_log_connection&) = delete;

    // Opens the existing database file; never creates it. True, or throws std::logic_error. A second
    // call keeps the file that was opened first.
    bool ConnectLog(const QString& path);
    bool IsConnectLog();

  private:
    sql_connection_t connection_;
};
