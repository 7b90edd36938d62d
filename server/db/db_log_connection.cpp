/*
 * Keeps one process-wide journal connection, which holds a writer connection and a separate reader
 * connection to the same file, plus an optional configuration connection that falls back to the
 * DbConnection singleton.
 */
#include "db_log_connection.h"

#include "db_connection.h"

// The function-local static is created once, on the first call, and every later call returns the
// same pointer.
std::shared_ptr<db_log_connection> db_log_connection::GetInstance() {
    static const std::shared_ptr<db_log_connection> instance = std::make_shared<db_log_connection>();
    return instance;
}

db_log_connection::db_log_connection(int busyTimeoutMs, DbConnection* config,
                                     std::chrono::milliseconds readLimit, qint64 minWindowRows)
    : config_(config),
      connection_(QStringLiteral("fw_net_log"), busyTimeoutMs),
      readers_(QStringLiteral("fw_net_log reader"), busyTimeoutMs),
      readLimit_(readLimit),
      minWindowRows_(minWindowRows) {}

// Opens both the writer and the reader connection on the same path.
bool db_log_connection::ConnectLog(const QString& path) {
    connection_.Open(path);
    readers_.Open(path);
    return true;
}

// Reports only on the writer connection; the reader connection is not checked.
bool db_log_connection::IsConnectLog() {
    return connection_.IsOpen();
}

DbConnection& db_log_connection::Config() {
    return config_ ? *config_ : *DbConnection::GetInstance();
}
