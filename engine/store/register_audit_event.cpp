/*
 * Builds each engine audit record from cleaned texts, hashes exactly those texts with the system
 * user id, and hands the record to the process-wide writer of its database file. Finish drains the
 * writer of the default file.
 */
#include "register_audit_event.h"

#include "audit_text.h"
#include "audit_writer.h"
#include "global_settings.h"
#include "md5.h"

std::string RegisterAuditEvent::Hash(int code, const std::string& object, const std::string& argument) {
    return MD5::HexDigest(audit_text::HashText(code, kSystemUserId, object, argument));
}

void RegisterAuditEvent::RegEvent(EventType code, const std::string& object, const std::string& argument) {
    RegEvent(st::GlobalSettings::dbFile_, code, object, argument);
}

void RegisterAuditEvent::RegEvent(const std::string& dbFile, EventType code, const std::string& rawObject,
                                  const std::string& rawArgument) {
    // Stored exactly as hashed: the server recomputes the hash from the stored texts.
    AuditWriter::Record record{code, audit_text::Clean(rawObject), audit_text::Clean(rawArgument), ""};
    record.hash = Hash(code, record.object, record.argument);
    // A record that cannot be stored now stays queued in the writer for its next write or retry,
    // so nothing is reported back to the caller.
    AuditWriter::For(dbFile).Write(std::move(record));
}

void RegisterAuditEvent::Finish() {
    AuditWriter::For(st::GlobalSettings::dbFile_).Finish();
}
