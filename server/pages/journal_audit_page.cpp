/*
 * Answers the audit-journal page. exec sends "list", "last_selftest" and "src_names" each to a
 * private method, and any other action to UnknownAction. Each of those three methods reads through
 * the shared AuditStore and wraps its result with CreateResponse. List also writes an audit row
 * about its own read, whether the read succeeded or failed. LastSelftest also runs a systemctl
 * query through the process wrapper, and any store failure reaches the client only as the generic
 * internal-error text.
 */
#include "journal_audit_page.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QList>

#include "audit_store.h"
#include "json_values.h"
#include "process_wrapper.h"
#include "server_register_audit_event.h"

namespace {

// The single error text sent for every store failure; the store's own reason never reaches the
// client.
const QString kInternalError = QStringLiteral("Internal error.");
// What the indented answer adds to a row's compact JSON, at most: a line per key, each indented.
constexpr int kIndentationPerRow = 256;

// Gives `absent` only when the key is missing. A present key whose value is not a whole number in
// int range becomes 0 through ToInt, so {"from": "x"} gives 0 while a request without "from" gives
// -1.
int IntOr(const QJsonObject& data, const char* key, int absent) {
    return data.contains(QLatin1String(key)) ? json_values::ToInt(data.value(QLatin1String(key))) : absent;
}

// These short keys are the wire format of each row in the "list" answer; renaming one changes what
// clients receive.
QJsonObject RowObject(const AuditEventValue& event) {
    return {{"id", event.id},
            {"date", event.date},
            {"subj", event.user},
            {"obj", event.object},
            {"cid", event.categoryId},
            {"csid", event.categoryStrid},
            {"cdesc", event.categoryDesc},
            {"tid", event.typeId},
            {"tsid", event.typeStrid},
            {"tdesc", event.typeDesc},
            {"res", event.result},
            {"arg", event.argument}};
}

}  // namespace

// process_ is used only by LastSelftest, to query the agent service's state.
JournalAuditPage::JournalAuditPage(std::shared_ptr<process_wrapper_t> process, AuditStore& audit)
    : process_(std::move(process)), audit_(audit) {}

QJsonObject JournalAuditPage::exec(const net_protocol::UserValue& user, const QString& action,
                                   const QJsonObject& data) {
    if (action == QLatin1String("list")) return List(user, data);
    if (action == QLatin1String("last_selftest")) return LastSelftest();
    if (action == QLatin1String("src_names")) return SourceNames();
    return UnknownAction(action);
}

// A request without an action arrives here as an empty string and gets its own message; any other
// unknown name is echoed back in the error text.
QJsonObject JournalAuditPage::UnknownAction(const QString& action) const {
    if (action.isEmpty()) {
        return CreateResponse(QJsonObject(), false, QStringLiteral("Wrong request. Not exists 'action'."));
    }
    return CreateResponse(QJsonObject(), false, "Query is wrong: " + action);
}

bool JournalAuditPage::TakesLong(const QString& action) const {
    // A listing of up to kMaxRows rows; systemctl may run for its whole time limit.
    return action == QLatin1String("list") || action == QLatin1String("last_selftest");
}

// Clamps the limit, reads the filtered journal, audits the read, then serialises rows until the
// estimated answer size would pass kMaxAnswerBytes.
QJsonObject JournalAuditPage::List(const net_protocol::UserValue& user, const QJsonObject& data) {
    QList<AuditEventValue> events;
    int limit = IntOr(data, "limit", -1);
    // A missing, zero, negative or non-numeric limit becomes kMaxRows, and so does one above it:
    // "limit": 0 and "limit": 50000 both read 10000 rows.
    if (limit <= 0 || limit > kMaxRows) limit = kMaxRows;
    // Every filter reaches the database as a bound value, never as part of the statement.
    if (!audit_.GetAuditJournal(events, limit, IntOr(data, "from", -1), IntOr(data, "to", -1),
                                IntOr(data, "mask", 0), json_values::ToText(data.value("search")),
                                json_values::ToText(data.value("src")),
                                json_values::ToText(data.value("time_from")),
                                json_values::ToText(data.value("time_to")), IntOr(data, "dir", -1))) {
        // The failed read is itself audited under the system name before the generic error is
        // sent.
        RegisterAuditEvent::RegEvent(audit_, kEventAuditJournalReadFailed, int(user.id), kSystemName, "");
        return CreateResponse(QJsonObject(), false, kInternalError);
    }
    // The read is audited before serialising, so it is recorded even when the size limit later
    // cuts the answer short.
    RegisterAuditEvent::RegEvent(audit_, kEventAuditJournalRead, int(user.id), kSystemName, "");
    QJsonArray rows;
    qint64 size = 0;
    for (const AuditEventValue& event : events) {
        const QJsonObject row = RowObject(event);
        // Each row counts as its compact length plus kIndentationPerRow, so a 300-byte row adds
        // 556. The total is checked before the row is appended, so the row that would pass the
        // limit and every row after it are dropped. The answer carries no flag saying rows were
        // left out.
        size += QJsonDocument(row).toJson(QJsonDocument::Compact).size() + kIndentationPerRow;
        if (size > kMaxAnswerBytes) break;
        rows.append(row);
    }
    return CreateResponse({{"journal", rows}}, true, QString());
}

// Reports three things: the last self-test's outcome and time, whether a journal-corruption event
// is recorded, and whether the agent service is active.
QJsonObject JournalAuditPage::LastSelftest() {
    bool succeeded = false;
    QString time;
    bool corruptionRecorded = false;
    // If either store read fails, the request ends before any process is started.
    if (!audit_.GetInfoLastSelftest(succeeded, time) ||
        !audit_.CheckJournalIntegrityEvent(corruptionRecorded)) {
        return CreateResponse(QJsonObject(), false, kInternalError);
    }
    // trimmed() strips the newline that systemctl prints after the state. Any state other than
    // exactly "active", such as "activating", reports false.
    const QString agent = process_->execute("systemctl is-active norvel-ravlo-agent").trimmed();
    // "integrity" is the inverse of the recorded-corruption flag: true means no corruption event
    // was found.
    return CreateResponse({{"result", succeeded},
                           {"time", time},
                           {"integrity", !corruptionRecorded},
                           {"ravlo_status", agent == QLatin1String("active")}},
                          true, QString());
}

// Builds the filter choices: the event types as {id, desc} objects and the initiator names as
// plain strings.
QJsonObject JournalAuditPage::SourceNames() {
    QList<std::pair<int, QString>> types;
    QStringList names;
    // Both lists must load; a failure in either gives an error and no partial answer.
    if (!audit_.ListAuditEventTypes(types) || !audit_.ListAuditSrcNames(names))
        return CreateResponse(QJsonObject(), false, kInternalError);
    QJsonArray events;
    for (const auto& [code, desc] : types) events.append(QJsonObject{{"id", code}, {"desc", desc}});
    return CreateResponse({{"names", QJsonArray::fromStringList(names)}, {"events", events}}, true,
                          QString());
}
