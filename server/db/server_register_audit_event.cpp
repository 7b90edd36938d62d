#include "server_register_audit_event.h"

#include <exception>

#include "audit_hash.h"
#include "audit_store.h"
#include "request_audit.h"
#include "server_audit_writer.h"
#include "server_log.h"

void RegisterAuditEvent::RegEvent(AuditStore& audit, EventType type, int user_id, const QString& rawObject,
                                  const QString& rawArgument) {
    try {
        // Valid UTF-8 converts to and from the database's text without a change, so the check at the
        // next start recomputes this very hash from the stored row.
        audit_record_t record{type, user_id, audit_hash::StoredText(rawObject),
                              audit_hash::StoredText(rawArgument), QString()};
        record.hash = audit_hash::RecordHash(type, user_id, record.object, record.argument);
        if (RequestAudit::Withholds(record)) return;
        audit.Writer().Write(std::move(record));
    } catch (const std::exception& e) {
        qCWarning(lcServerDb).noquote()
            << "Audit event " + QString::number(type) + " not registered: " + e.what();
    } catch (...) {
        qCWarning(lcServerDb) << "Audit event" << int(type) << "not registered";
    }
}
