#include "db_connection.h"

#include <QSqlDatabase>
#include <algorithm>

#include "server_audit_writer.h"
#include "server_log.h"

std::shared_ptr<DbConnection> DbConnection::GetInstance() {
    static const std::shared_ptr<DbConnection> instance = std::make_shared<DbConnection>();
    return instance;
}

DbConnection::DbConnection(int busyTimeoutMs, std::chrono::milliseconds readLimit)
    : connection_(QStringLiteral("fw_aud"), busyTimeoutMs),
      readers_(QStringLiteral("fw_aud reader"), busyTimeoutMs),
      sessionUsers_(QStringLiteral("fw_aud session users"), busyTimeoutMs),
      auditBrief_(QStringLiteral("fw_aud audit rows"), std::min(busyTimeoutMs, kBriefAuditWaitMs)),
      auditPatient_(QStringLiteral("fw_aud audit retries"), busyTimeoutMs),
      trims_(QStringLiteral("fw_aud trims"), busyTimeoutMs),
      readLimit_(readLimit),
      users_(connection_, sessionUsers_),
      settings_(connection_),
      rules_(connection_, readers_, readLimit),
      refBooks_(connection_),
      configuration_(connection_),
      audit_(std::make_unique<ServerAuditWriter>(*this, ServerAuditWriter::Settings())) {
    qCDebug(lcServerDb) << "SQL drivers:" << QSqlDatabase::drivers();
}

DbConnection::~DbConnection() = default;

bool DbConnection::Connect(const QString& path) {
    qCDebug(lcServerDb) << "Connecting";
    connection_.Open(path);
    readers_.Open(path);
    sessionUsers_.Open(path);
    auditBrief_.Open(path);
    auditPatient_.Open(path);
    trims_.Open(path);
    return true;
}

bool DbConnection::IsConnect() {
    return connection_.IsOpen();
}
