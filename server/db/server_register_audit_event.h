#pragma once

#include <QString>

#include "event_type.h"

class AuditStore;

// The one way the server registers an audit event: the row and its hash, together, the texts as
// audit_hash::StoredText makes them, through the store's ServerAuditWriter (a row the database refuses
// waits there and is written later). A row caused by a request may only be counted, when RequestAudit
// says its account has had its share. It never throws and reports nothing; a failure is only logged.
// (The engine registers its own events through a class of this name of its own.)
class RegisterAuditEvent {
  public:
    static void RegEvent(AuditStore& audit, EventType type, int user_id, const QString& object,
                         const QString& argument);
};
