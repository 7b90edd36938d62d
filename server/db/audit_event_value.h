#pragma once

#include <QString>

// One row of the audit journal listing, with its event type and category. (The console has a record of
// this name of its own, console/models/console_audit_event_value.h.)
struct AuditEventValue {
    int id = 0;
    QString date;  // "yyyy-MM-dd HH:mm:ss", local time
    QString user;  // "name (role)"; "Система (Система)" for the system's own rows
    int userId = 0;
    QString object;
    int categoryId = 0;
    QString categoryStrid;
    QString categoryDesc;
    int typeId = 0;  // the event code
    QString typeStrid;
    QString typeDesc;
    bool result = false;
    QString argument;
};
