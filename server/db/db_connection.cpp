/*
 * Creates the writing connection, the reader pool and the session-user connection, and passes them
 * by reference to the stores, which are initialised after them in declaration order. Connect then
 * opens all of them on one file.
 */
#include "db_connection.h"

#include <QSqlDatabase>

#include "server_log.h"

DbConnection::DbConnection(int busyTimeoutMs, std::chrono::milliseconds readLimit)
    : connection_(QStringLiteral("fw_aud"), busyTimeoutMs),
      readers_(QStringLiteral("fw_aud reader"), busyTimeoutMs),
      sessionUsers_(QStringLiteral("fw_aud session users"), busyTimeoutMs),
      users_(connection_, sessionUsers_),
      settings_(connection_),
      rules_(connection_, readers_, readLimit),
      refBooks_(connection_),
      configuration_(connection_),
      audit_(connection_, readers_, busyTimeoutMs, readLimit) {
    qCDebug(lcServerDb) << "SQL drivers:" << QSqlDatabase::drivers();
}

DbConnection::~DbConnection() = default;

// Opens each connection in turn, the audit store's last. Reaching the return means no Open call
// threw.
bool DbConnection::Connect(const QString& path) {
    qCDebug(lcServerDb) << "Connecting";
    connection_.Open(path);
    readers_.Open(path);
    sessionUsers_.Open(path);
    audit_.Open(path);
    return true;
}

bool DbConnection::IsConnect() {
    return connection_.IsOpen();
}
