#include "console_audit_event_value.h"

#include "event_type.h"

AuditEventValue AuditEventValue::FromJson(const QJsonObject& row) {
    AuditEventValue event;
    event.id = row.value("id").toInt();
    event.date = row.value("date").toString();
    event.subj = row.value("subj").toString();
    event.obj = row.value("obj").toString();
    event.cid = row.value("cid").toInt();
    event.csid = row.value("csid").toString();
    event.cdesc = row.value("cdesc").toString();
    event.tid = row.value("tid").toInt();
    event.tsid = row.value("tsid").toString();
    event.tdesc = row.value("tdesc").toString();
    event.res = row.value("res").toBool();
    event.arg = row.value("arg").toString();
    // Its argument is the name of the mode switched to, which the journal's reader wants beside it.
    if (event.tid == kEventNetModeChanged) event.tdesc += " - " + event.arg;
    return event;
}
