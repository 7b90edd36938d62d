/*
 * Serves the traffic-journal page, read only. exec sends "list", "times" and "count" to methods
 * that read TrafficJournalStore, and "filters" to one that reads RuleStore. Only List writes audit
 * rows: one for a successful read and one for a failed read. Store failures return the generic
 * internal-error text through Failure. Times instead answers an empty success when the request is
 * incomplete.
 */
#include "journal_traffic_events_page.h"

#include <QElapsedTimer>
#include <QJsonArray>

#include "event_type.h"
#include "json_values.h"
#include "rule_store.h"
#include "server_log.h"
#include "server_register_audit_event.h"
#include "traffic_journal_store.h"

namespace {

const QString kInternalError = QStringLiteral("Internal error.");

// Every failure answer carries an empty data object.
QJsonObject Failure(const QString& error) {
    return RequestBroker::CreateResponse(QJsonObject(), false, error);
}

// The wire keys of each group in the "list" answer; "count" is the group's count exactly as the
// store returns it.
QJsonObject GroupObject(const TrafficJournalValue& group) {
    return {{"date", group.date},     {"src", group.src},          {"dst", group.dst},
            {"rid", group.ruleId},    {"rname", group.ruleName},   {"count", group.count},
            {"action", group.action}, {"protocol", group.protocol}};
}

}  // namespace

JournalTrafficEventsPage::JournalTrafficEventsPage(TrafficJournalStore& journal, RuleStore& rules,
                                                   AuditStore& audit)
    : journal_(journal), rules_(rules), audit_(audit) {}

QJsonObject JournalTrafficEventsPage::exec(const net_protocol::UserValue& user, const QString& action,
                                           const QJsonObject& data) {
    if (action == QLatin1String("list")) return List(user, data);
    if (action == QLatin1String("times")) return Times(data);
    if (action == QLatin1String("count")) return Count(data);
    if (action == QLatin1String("filters")) return Filters();
    return UnknownAction(action);
}

QJsonObject JournalTrafficEventsPage::UnknownAction(const QString& action) const {
    // Unlike the audit page, the unknown action's name is not echoed back.
    if (action.isEmpty()) return Failure(QStringLiteral("Wrong request. Not exists 'action'."));
    return Failure("Query is wrong: " + action);
}

bool JournalTrafficEventsPage::TakesLong(const QString& action) const {
    // Each reads through the whole journal, or groups its newest rows.
    return action == QLatin1String("list") || action == QLatin1String("times") ||
           action == QLatin1String("count");
}

// Clamps the limit, reads the grouped rows, audits the read, and logs at debug level the database
// time and the serialisation time.
QJsonObject JournalTrafficEventsPage::List(const net_protocol::UserValue& user, const QJsonObject& data) {
    int limit = data.contains("limit") ? json_values::ToInt(data.value("limit")) : -1;
    // Same clamping as the audit page. A missing, non-positive or non-numeric limit becomes
    // kMaxGroups, and so does 25000; each becomes 10000.
    if (limit <= 0 || limit > kMaxGroups) limit = kMaxGroups;
    // -1 when absent; otherwise passed unchanged to the store as the last argument.
    const int sort = data.contains("dir") ? json_values::ToInt(data.value("dir")) : -1;
    QElapsedTimer timer;
    timer.start();
    QList<TrafficJournalValue> groups;
    // The two -1 arguments are fixed here; no request field can set them.
    if (!journal_.GetTrafficJournalEvents(
            groups, limit, -1, -1, json_values::ToText(data.value("search")),
            json_values::ToText(data.value("time_from")), json_values::ToText(data.value("time_to")),
            json_values::ToText(data.value("name")), json_values::ToText(data.value("action")), sort)) {
        RegisterAuditEvent::RegEvent(audit_, kEventTrafficJournalReadFailed, int(user.id), kSystemName,
                                     QString());
        return Failure(kInternalError);
    }
    // restart() returns the database time and restarts the timer, which then measures the
    // serialisation logged below.
    qCDebug(lcServerPages).noquote() << "Elapsed get DB: " + QString::number(timer.restart());
    RegisterAuditEvent::RegEvent(audit_, kEventTrafficJournalRead, int(user.id), kSystemName, QString());
    QJsonArray journal;
    // Unlike the audit page, no size limit applies here; only the group count bounds the answer.
    for (const TrafficJournalValue& group : groups) journal.append(GroupObject(group));
    qCDebug(lcServerPages).noquote() << "Elapsed fill result: " + QString::number(timer.elapsed()) +
                                            " Count: " + QString::number(groups.size());
    return CreateResponse({{"journal", journal}}, true, QString());
}

// Without all three of "ruleid", "src" and "dst" the store is not queried and the answer is an
// empty success, not an error.
QJsonObject JournalTrafficEventsPage::Times(const QJsonObject& data) {
    if (!data.contains("ruleid") || !data.contains("src") || !data.contains("dst"))
        return CreateResponse({{"times", QJsonArray()}}, true, QString());
    QList<QString> times;
    if (!journal_.GetTimesEvent(json_values::ToInt(data.value("ruleid")),
                                json_values::ToText(data.value("src")),
                                json_values::ToText(data.value("dst")), times))
        return Failure(kInternalError);
    return CreateResponse({{"times", QJsonArray::fromStringList(times)}}, true, QString());
}

QJsonObject JournalTrafficEventsPage::Count(const QJsonObject& data) {
    // A negative count is the store's failure signal, while zero is a valid answer. An absent or
    // non-string timestamp is passed on as empty text.
    const int count = journal_.GetCountTrafficJournalEvents(json_values::ToText(data.value("timestamp")));
    if (count < 0) return Failure(kInternalError);
    return CreateResponse({{"count", count}}, true, QString());
}

QJsonObject JournalTrafficEventsPage::Filters() {
    QStringList names;
    // The names come from the rule store, not from the journal rows.
    if (!rules_.ListFiltersNames(names)) return Failure(kInternalError);
    return CreateResponse({{"names", QJsonArray::fromStringList(names)}}, true, QString());
}
