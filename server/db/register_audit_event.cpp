#include "register_audit_event.h"

#include <QDebug>
#include <exception>

#include "audit_hash.h"
#include "db_connection.h"

void RegisterAuditEvent::RegEvent(EventType type, int user_id, const QString& object,
                                  const QString& argument) {
    RegEvent(*DbConnection::GetInstance(), type, user_id, object, argument);
}

void RegisterAuditEvent::RegEvent(DbConnection& db, EventType type, int user_id, const QString& rawObject,
                                  const QString& rawArgument) {
    try {
        // Valid UTF-8 converts to and from the database's text without a change, so the check at the
        // next start recomputes this very hash from the stored row.
        const QString object = audit_hash::StoredText(rawObject);
        const QString argument = audit_hash::StoredText(rawArgument);
        if (!db.RegEvent(type, user_id, object, argument,
                         audit_hash::RecordHash(type, user_id, object, argument))) {
            qWarning() << "Audit event" << int(type) << "not registered";
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << "Audit event " + QString::number(type) + " not registered: " + e.what();
    } catch (...) {
        qWarning() << "Audit event" << int(type) << "not registered";
    }
}
