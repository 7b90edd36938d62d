#pragma once

#include <QString>

#include "event_type.h"

class DbConnection;

// The one way the server registers an audit event: the row and its hash, together, the texts as
// audit_hash::StoredText makes them, through the connection's ServerAuditWriter (a row the database refuses
// waits there and is written later). A row caused by a request may only be counted, when RequestAudit
// says its account has had its share. It never throws and reports nothing; a failure is only logged.
// (The engine registers its own events through a class of this name of its own.)
class RegisterAuditEvent {
  public:
    // On the process's connection.
    static void RegEvent(EventType type, int user_id, const QString& object, const QString& argument);
    // On a given connection (tests).
    static void RegEvent(DbConnection& db, EventType type, int user_id, const QString& object,
                         const QString& argument);
};
