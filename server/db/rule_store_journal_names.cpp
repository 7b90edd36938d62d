/*
 * Gives journal rows the names of their rules, including rules since deleted. ResolveNames looks
 * each id up in rules and, failing that, in the delobjs records. GetRuleAction uses it on the
 * configuration connection. GetRuleNames and FindRuleIdsByJournalName run on the reader pool
 * within readLimit_; the latter matches by name in SQL rather than through ResolveNames.
 */
#include <QSqlQuery>
#include <QVariant>

#include "rule_action.h"
#include "rule_store.h"
#include "sql_query.h"
#include "sql_reader_pool.h"

namespace {

using Access = transaction_wrapper_t::Access;

const QString kUnknownRuleName = QStringLiteral("Фильтр удален");
const QString kUndefinedRuleName = QStringLiteral("UNDEFINED");
const QString kDeletedMark = QStringLiteral("(удален)");

// Fills the journal name of every id: rules first, then the newest delobjs record of the id.
bool ResolveNames(QSqlDatabase& db, const QList<int>& ids, QHash<int, QString>& names) {
    // An empty list returns at once, so no statement with an empty IN () is built.
    if (ids.isEmpty()) return true;
    // The ids go into the statement text through sql::IdList rather than as bound values; the same
    // list serves both queries.
    const QString list = sql::IdList(ids);
    QHash<int, QString> live;
    QSqlQuery rules = sql::NewQuery(db);
    if (!sql::Exec(rules, "SELECT id, name FROM rules WHERE id IN (" + list + ");")) return false;
    while (rules.next()) live.insert(rules.value(0).toInt(), rules.value(1).toString());
    if (!sql::Ended(rules)) return false;
    QHash<int, QString> deleted;
    QSqlQuery records = sql::NewQuery(db);
    // In insertion order, so that the last record of an id, its newest name, is the one kept.
    if (!sql::Exec(records,
                   "SELECT id, name FROM delobjs WHERE type = 3 AND id IN (" + list + ") ORDER BY rowid;"))
        return false;
    while (records.next()) deleted.insert(records.value(0).toInt(), records.value(1).toString());
    if (!sql::Ended(records)) return false;
    // Example: id 7, live and named "Web", gets "Web". Id 9, found only in delobjs with the
    // records "A" and then "B", gets "B(удален)". Id 11, found in neither, gets "Фильтр удален".
    for (int id : ids) {
        if (live.contains(id)) {
            names.insert(id, live.value(id));
        } else if (deleted.contains(id)) {
            names.insert(id, deleted.value(id) + kDeletedMark);
        } else {
            names.insert(id, kUnknownRuleName);
        }
    }
    return true;
}

// Appends the first column of every row; false when the query fails.
bool AppendIds(QSqlDatabase& db, const QString& statement, const QVariantList& values, QList<int>& ids) {
    QSqlQuery query = sql::NewQuery(db);
    if (!sql::Prepare(query, statement)) return false;
    sql::Bind(query, values);
    if (!sql::Exec(query)) return false;
    while (query.next()) ids.append(query.value(0).toInt());
    return sql::Ended(query);
}

}  // namespace

// The name comes from ResolveNames and the action from a separate query. A deleted or unknown id
// therefore still gets its journal name, with the action "LOG".
std::pair<QString, QString> RuleStore::GetRuleAction(int ruleId) {
    const std::pair<QString, QString> failure(kUndefinedRuleName, QLatin1String(rule_action::kLog));
    return connection_.Run(Access::kRead, failure, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        QHash<int, QString> names;
        if (!ResolveNames(db, {ruleId}, names)) return failure;
        QSqlQuery rule = sql::NewQuery(db);
        if (!sql::Prepare(rule, "SELECT action FROM rules where id = :ID")) return failure;
        rule.bindValue(QStringLiteral(":ID"), ruleId);
        if (!sql::Exec(rule)) return failure;
        // No row means no rule has this id, so the action falls back to kLog.
        const QString action = rule.next() ? rule.value(0).toString() : QLatin1String(rule_action::kLog);
        if (!sql::Ended(rule)) return failure;
        transaction.commit_changes(true);
        return std::make_pair(names.value(ruleId), action);
    });
}

bool RuleStore::GetRuleNames(const QList<int>& ids, QHash<int, QString>& names) {
    QHash<int, QString> resolved;
    // The names are resolved into a local hash and merged only after RunWithin succeeds, so names
    // is left unchanged when the read fails or runs out of time.
    if (!readers_.RunWithin(readLimit_, Access::kRead, false,
                            [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
                                if (!ResolveNames(db, ids, resolved)) return false;
                                transaction.commit_changes(true);
                                return true;
                            }))
        return false;
    // Entries for ids that names already holds are replaced by the new names.
    names.insert(resolved);
    return true;
}

bool RuleStore::FindRuleIdsByJournalName(const QString& name, QList<int>& ids, bool& others) {
    return readers_.RunWithin(
        readLimit_, Access::kRead, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
            QList<int> found;
            // Deleted rules that no live rule shadows, each with its newest name.
            const QString deletedOnly =
                "FROM delobjs D WHERE D.type = 3 AND D.id NOT IN (SELECT id FROM rules)"
                " AND D.rowid = (SELECT max(X.rowid) FROM delobjs X WHERE X.id = D.id AND X.type = 3)";
            // Example: with live rules 1 and 2 under other names and deleted-only id 5, looking up
            // "Фильтр удален" gives ids {1, 2, 5} and others true, and the caller keeps every id
            // except these.
            const bool unknownName = name == kUnknownRuleName;
            if (unknownName) {
                // Every stored id has another journal name, unless a live rule is named like that.
                if (!AppendIds(db,
                               "SELECT id FROM rules WHERE name IS NOT ? UNION SELECT D.id " + deletedOnly,
                               {name}, found))
                    return false;
            } else {
                if (!AppendIds(db, "SELECT id FROM rules WHERE name = ?", {name}, found)) return false;
                // A name ending in the mark may be a deleted rule's newest name with the mark
                // added. "Web(удален)" is chopped to "Web" and matched against deleted-only ids,
                // while the first query has already found any live rule literally named
                // "Web(удален)".
                if (name.endsWith(kDeletedMark) &&
                    !AppendIds(db, "SELECT D.id " + deletedOnly + " AND D.name = ?",
                               {name.chopped(kDeletedMark.size())}, found))
                    return false;
            }
            // ids is replaced here, not appended to.
            ids = found;
            others = unknownName;
            transaction.commit_changes(true);
            return true;
        });
}
