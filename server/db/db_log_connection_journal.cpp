/*
 * Reads the traffic journal. GetTrafficJournalEvents turns a rule name into rule ids through the
 * configuration database, builds a TrafficJournalQuery and reads the groups on readers_ within
 * readLimit_. Only after that transaction has ended does it look up the rule names in the
 * configuration database. The count and time listings also use readers_ with the same limit, while
 * GetTrafficJournalSize uses the writer connection through Run, with no limit.
 */
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QVariant>

#include "db_connection.h"
#include "db_log_connection.h"
#include "server_log.h"
#include "sql_query.h"
#include "traffic_journal_query.h"

namespace {

using Access = transaction_wrapper_t::Access;

// Like an empty name, this name means no rule filter at all.
const QString kAnyRule = QStringLiteral("Любой");

// Runs a listing statement and reads its groups; `seen` gets column 7 when there is one.
bool ReadGroups(QSqlDatabase& db, const QString& statement, const QVariantList& values,
                QList<TrafficJournalValue>& groups, qint64* seen) {
    qCDebug(lcServerDb).noquote() << statement;
    QSqlQuery query = sql::NewQuery(db);
    if (!sql::Prepare(query, statement)) return false;
    sql::Bind(query, values);
    if (!sql::Exec(query)) return false;
    // Column order: date, src, dst, rule id, count, protocol, then action code, which is turned
    // into text.
    while (query.next()) {
        TrafficJournalValue group;
        group.date = query.value(0).toString();
        group.src = query.value(1).toString();
        group.dst = query.value(2).toString();
        group.ruleId = query.value(3).toInt();
        group.count = query.value(4).toInt();
        group.protocol = query.value(5).toInt();
        group.action = TrafficJournalQuery::ActionText(query.value(6).toInt());
        // Overwritten on every row, so it ends up holding the last row's column 7.
        if (seen) *seen = query.value(7).toLongLong();
        groups.append(group);
    }
    return true;
}

}  // namespace

bool db_log_connection::GetTrafficJournalEvents(QList<TrafficJournalValue>& list, int limit, int fromId,
                                                int toId, const QString& search, const QString& timeFrom,
                                                const QString& timeTo, const QString& ruleName,
                                                const QString& action, int sort) {
    TrafficJournalQuery::filters_t filters;
    filters.limit = limit;
    filters.fromId = fromId;
    filters.toId = toId;
    filters.search = search;
    filters.timeFrom = timeFrom;
    filters.timeTo = timeTo;
    filters.action = action;
    filters.sort = sort;
    // Without ids, the limit would also count groups of other rules that are filtered out later.
    if (!ruleName.isEmpty() && ruleName != kAnyRule) {
        // The name becomes rule ids first, so that the limit counts only groups of that name.
        QList<int> ids;
        if (!Config().FindRuleIdsByJournalName(ruleName, ids, filters.otherRuleIds)) return false;
        // No matching id and no other-rule flag means nothing can match, so it returns success
        // with `list` unchanged.
        if (ids.isEmpty() && !filters.otherRuleIds) return true;
        filters.ruleIds = ids;
    }
    const TrafficJournalQuery query(filters);

    QList<TrafficJournalValue> groups;
    // Reads on the reader connection, bounded by readLimit_, into a local list, so nothing is
    // appended to `list` unless the read succeeds.
    const bool read = readers_.RunWithin(
        readLimit_, Access::kRead, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
            if (query.Windowed()) {
                qint64 seen = 0;
                if (!ReadGroups(db, query.WindowStatement(), query.WindowValues(), groups, &seen))
                    return false;
                // For example, with a limit of 50, if the window yields 12 groups and seen reaches
                // WindowRows, the window filled up before 50 groups existed, so the full grouping
                // query runs instead. If seen stays below WindowRows, the window covered every row
                // and the 12 groups are complete.
                if (groups.size() < query.Limit() && seen >= query.WindowRows()) {
                    // Large groups: the window was full before it held `limit` of them.
                    groups.clear();
                    if (!ReadGroups(db, query.GroupingStatement(), query.GroupingValues(), groups, nullptr))
                        return false;
                }
            } else if (!ReadGroups(db, query.GroupingStatement(), query.GroupingValues(), groups, nullptr)) {
                return false;
            }
            transaction.commit_changes(true);
            return true;
        });
    if (!read) return false;

    // The journal is free again before the configuration database is asked.
    QSet<int> ruleIds;
    // The set removes repeated rule ids, so GetRuleNames receives each id once.
    for (const TrafficJournalValue& group : groups) ruleIds.insert(group.ruleId);
    QHash<int, QString> names;
    if (!Config().GetRuleNames(ruleIds.values(), names)) return false;
    for (TrafficJournalValue& group : groups) {
        // A rule id with no name in `names` gets an empty string.
        group.ruleName = names.value(group.ruleId);
        list.append(group);
    }
    return true;
}

// With an empty `after` it counts every row; otherwise it counts rows whose timestamp is later
// than the bound string. Any failure gives -1.
int db_log_connection::GetCountTrafficJournalEvents(const QString& after) {
    return readers_.RunWithin(
        readLimit_, Access::kRead, -1, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
            QSqlQuery query = sql::NewQuery(db);
            if (after.isEmpty()) {
                if (!sql::Exec(query, QStringLiteral("SELECT COUNT(*) as count from journal;"))) return -1;
            } else {
                if (!sql::Prepare(query, "SELECT COUNT(*) as count from journal where timestamp > ?;"))
                    return -1;
                query.addBindValue(after);
                if (!sql::Exec(query)) return -1;
            }
            // An empty result is a failure here and returns -1 without committing.
            if (!query.next()) return -1;
            transaction.commit_changes(true);
            return query.value(0).toInt();
        });
}

// Appends up to 100 distinct timestamps of one rule, source and destination group, newest first.
bool db_log_connection::GetTimesEvent(int ruleId, const QString& src, const QString& dst,
                                      QList<QString>& times) {
    return readers_.RunWithin(
        readLimit_, Access::kRead, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
            QSqlQuery query = sql::NewQuery(db);
            // "+date": one pass over the rows finds a group's few rows sooner than a walk of the whole
            // timestamp index that looks up every row.
            if (!sql::Prepare(
                    query,
                    "SELECT distinct j.timestamp as date\nFROM journal as j\n"
                    "WHERE j.rule_id = ? and j.src = ? and j.dst = ?\nORDER BY +date desc limit 100\n"))
                return false;
            sql::Bind(query, {ruleId, sql::Text(src), sql::Text(dst)});
            if (!sql::Exec(query)) return false;
            while (query.next()) times.append(query.value(0).toString());
            if (!sql::Ended(query)) return false;
            transaction.commit_changes(true);
            return true;
        });
}

// Runs on the writer connection through Run, not RunWithin, so readLimit_ does not apply.
int db_log_connection::GetTrafficJournalSize() {
    return connection_.Run(Access::kRead, -1, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        QSqlQuery query = sql::NewQuery(db);
        if (!sql::Exec(query, QStringLiteral("select count(*)\nfrom journal;")) || !query.next()) return -1;
        transaction.commit_changes(true);
        return query.value(0).toInt();
    });
}
