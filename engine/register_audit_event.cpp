/*
 * Writes one audit event. The object and argument texts are cleaned first. The audit row is
 * inserted, and its new row id is paired with the MD5 of the event's hash text in hash_audit. Both
 * inserts share one transaction on a connection opened for this event. Each failed step prints the
 * SQLite error to stderr and returns.
 */
#include "register_audit_event.h"

#include <sqlite3.h>

#include <cstdio>

#include "audit_text.h"
#include "global_settings.h"
#include "md5.h"
#include "sqlite_connection.h"
#include "sqlite_statement.h"

namespace {
constexpr int kSystemUserId = -1;
}

std::string RegisterAuditEvent::Hash(int code, const std::string& object, const std::string& argument) {
    // The user id in the hash text is the same -1 stored as user_id, so the stored row and its
    // hash text agree.
    return MD5::HexDigest(audit_text::HashText(code, kSystemUserId, object, argument));
}

void RegisterAuditEvent::RegEvent(EventType code, const std::string& object, const std::string& argument) {
    RegEvent(st::GlobalSettings::dbFile_, code, object, argument);
}

void RegisterAuditEvent::RegEvent(const std::string& dbFile, EventType code, const std::string& rawObject,
                                  const std::string& rawArgument) {
    // Stored exactly as hashed: the server recomputes the hash from the stored texts.
    const std::string object = audit_text::Clean(rawObject);
    const std::string argument = audit_text::Clean(rawArgument);
    sqlite_connection_t connection(dbFile, kBusyTimeoutMs);
    if (!connection.IsOpen()) {
        fprintf(stderr, "Can't open database: %s\n", connection.Error().c_str());
        return;
    }
    sqlite3* db = connection.Handle();
    // Leaving without COMMIT closes the connection, which discards the transaction: both rows or neither.
    if (!connection.Exec("BEGIN TRANSACTION")) {
        fprintf(stderr, "SQL error: %s\n", connection.Error().c_str());
        return;
    }
    sqlite_statement_t audit(db, "insert into audit(user_id,object,argument,action) values(?,?,?,?);");
    audit.Bind(1, kSystemUserId);
    audit.Bind(2, object);
    audit.Bind(3, argument);
    audit.Bind(4, code);
    if (!audit.Run()) {
        fprintf(stderr, "SQL error: %s\n", connection.Error().c_str());
        return;
    }
    sqlite_statement_t hash(db, "insert into hash_audit(id,hash) values(?,?);");
    // Read on the same connection right after the audit insert, so it is that row's id, which ties
    // the hash to its row.
    hash.Bind(1, sqlite3_last_insert_rowid(db));
    hash.Bind(2, Hash(code, object, argument));
    if (!hash.Run() || !connection.Exec("COMMIT TRANSACTION")) {
        fprintf(stderr, "SQL error: %s\n", connection.Error().c_str());
    }
}
