#include <QHash>
#include <QPair>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <optional>

#include "candidate_filter.h"
#include "rule_store.h"
#include "server_log.h"
#include "sql_query.h"
#include "traffic_journal_query.h"
#include "traffic_journal_store.h"

namespace {

using Access = transaction_wrapper_t::Access;

const QString kAnyRule = QStringLiteral("Любой");

using Window = TrafficJournalQuery::window_t;

// A larger window holds this many times the rows at least.
constexpr qint64 kGrowth = 4;

// Runs a statement of at most one row; `row` gets its columns, or nothing when it has none.
bool ReadRow(QSqlDatabase& db, const QString& statement, const QVariantList& values, QVariantList& row) {
    QSqlQuery query = sql::NewQuery(db);
    if (!sql::Prepare(query, statement)) return false;
    sql::Bind(query, values);
    if (!sql::Exec(query)) return false;
    row.clear();
    if (!query.next()) return sql::Ended(query);
    for (int i = 0; i < query.record().count(); ++i) row << query.value(i);
    return true;
}

// Runs a listing statement and reads its groups; `certain` gets column 7 of each when given.
bool ReadGroups(QSqlDatabase& db, const QString& statement, const QVariantList& values,
                QList<TrafficJournalValue>& groups, QList<bool>* certain) {
    qCDebug(lcServerDb).noquote() << statement;
    QSqlQuery query = sql::NewQuery(db);
    if (!sql::Prepare(query, statement)) return false;
    sql::Bind(query, values);
    if (!sql::Exec(query)) return false;
    while (query.next()) {
        TrafficJournalValue group;
        group.date = query.value(0).toString();
        group.src = query.value(1).toString();
        group.dst = query.value(2).toString();
        group.ruleId = query.value(3).toInt();
        group.count = query.value(4).toInt();
        group.protocol = query.value(5).toInt();
        group.action = TrafficJournalQuery::ActionText(query.value(6).toInt());
        if (certain) certain->append(query.value(7).toInt() != 0);
        groups.append(group);
    }
    return sql::Ended(query);
}

// What a listing by a column learns of the column's values, once for all the windows it takes.
struct column_values_t {
    std::optional<QVariant> first;  // the first value in the order; null for none or a null one
    // The values but null, in the order, with their rows: at most kMaxValues of them.
    std::optional<QList<QPair<QVariant, qint64>>> rows;
};

// Values of the sort's column that a listing keeps in hand; a journal of more (never one the engine
// writes, whose protocols are bytes and whose actions its own rules' codes) may be listed plainly.
constexpr int kMaxValues = 4096;

// Reads the values of the sort's column with their rows into `values`, at most kMaxValues of them.
bool ReadValueRows(QSqlDatabase& db, const TrafficJournalQuery& query, column_values_t& values) {
    QSqlQuery found = sql::NewQuery(db);
    if (!sql::Prepare(found, query.ValueRowsStatement())) return false;
    sql::Bind(found, query.ValueRowsValues());
    if (!sql::Exec(found)) return false;
    QList<QPair<QVariant, qint64>> rows;
    bool more = false;
    while (found.next()) {
        if (rows.size() == kMaxValues) {
            more = true;
            break;
        }
        rows.append({found.value(0), found.value(1).toLongLong()});
    }
    if (!more && !sql::Ended(found)) return false;
    values.rows = rows;
    return true;
}

// The window of `rows` rows in the order, or `plain` when the plain statement is to answer instead: the
// window would hold every row, or a null value of the sort's column comes first.
bool FindWindow(QSqlDatabase& db, const TrafficJournalQuery& query, qint64 rows, column_values_t& values,
                Window& window, bool& plain) {
    plain = true;
    QVariantList found;
    if (!query.ByColumn()) {
        if (!ReadRow(db, query.WindowStatement(QVariant()), query.WindowValues(QVariant(), rows, -1), found))
            return false;
        window.bound = found.value(1);
        plain = found.value(0).toLongLong() < rows || window.bound.isNull();
        return true;
    }
    if (!values.first) {
        if (!ReadRow(db, query.FirstValueStatement(), query.FirstValueValues(), found)) return false;
        values.first = found.value(0);
    }
    if (values.first->isNull()) return true;
    // A first value of many of the newest rows has its window among them, after a short walk.
    window.value = *values.first;
    qint64 left = rows;
    if (!ReadRow(db, query.WindowStatement(window.value),
                 query.WindowValues(window.value, left, rows * TrafficJournalQuery::kWalkRowsPerWindowRow),
                 found))
        return false;
    if (found.value(0).toLongLong() < left) {
        // Few of them: the values before the one whose rows reach the window's rows are taken whole, and
        // that value's newest rows are found in the whole journal.
        if (!values.rows && !ReadValueRows(db, query, values)) return false;
        auto reaching = values.rows->cbegin();
        for (; reaching != values.rows->cend() && reaching->second < left; ++reaching)
            left -= reaching->second;
        if (reaching == values.rows->cend()) return true;
        window.value = reaching->first;
        window.before = reaching != values.rows->cbegin();
        if (!ReadRow(db, query.WindowStatement(window.value), query.WindowValues(window.value, left, -1),
                     found))
            return false;
    }
    // Rows without a timestamp in the window: they are the value's last, all of whose rows it then holds.
    window.bound = found.value(1);
    plain = false;
    return true;
}

// Whether windows suit the listing's row filters: they keep enough of the newest rows.
bool DenseEnough(QSqlDatabase& db, const TrafficJournalQuery& query, bool& dense) {
    dense = true;
    if (!query.Filtered()) return true;
    const qint64 sample = 4 * query.FirstWindowRows();
    QVariantList kept;
    if (!ReadRow(db, query.KeptOfNewestStatement(), query.KeptOfNewestValues(sample), kept)) return false;
    dense = kept.value(0).toLongLong() * TrafficJournalQuery::kSparsestWindowed >= sample;
    return true;
}

// The best `candidates` groups of the window: the ids of their newest rows there, their sources, and the
// number of groups in the window.
bool ReadCandidates(QSqlDatabase& db, const TrafficJournalQuery& query, const Window& window,
                    qint64 candidates, QList<qint64>& rows, QList<QByteArray>& sources, qint64& inWindow) {
    const QString statement = query.CandidatesStatement(window);
    qCDebug(lcServerDb).noquote() << statement;
    QSqlQuery found = sql::NewQuery(db);
    if (!sql::Prepare(found, statement)) return false;
    sql::Bind(found, query.CandidatesValues(window, candidates));
    if (!sql::Exec(found)) return false;
    inWindow = 0;
    while (found.next()) {
        rows.append(found.value(0).toLongLong());
        sources.append(found.value(1).toByteArray());
        inWindow = found.value(2).toLongLong();
    }
    return sql::Ended(found);
}

// The listing's groups: the plain statement, or windows, each larger, until one finds the limit's groups
// certain (see TrafficJournalQuery).
bool ListGroups(QSqlDatabase& db, const TrafficJournalQuery& query, QList<TrafficJournalValue>& groups) {
    bool dense = false;
    if (query.Windowed() && !DenseEnough(db, query, dense)) return false;
    qint64 candidates = query.Limit();
    column_values_t values;
    for (qint64 rows = query.FirstWindowRows(); query.Windowed() && dense;) {
        Window window;
        bool plain = true;
        if (!FindWindow(db, query, rows, values, window, plain)) return false;
        if (plain) break;
        QList<qint64> rowIds;
        QList<QByteArray> sources;
        qint64 inWindow = 0;
        if (!ReadCandidates(db, query, window, candidates, rowIds, sources, inWindow)) return false;
        if (inWindow >= query.Limit()) {
            QList<TrafficJournalValue> listed;
            QList<bool> certain;
            {
                const candidate_filter_t filter(db, sources, rowIds);
                if (!filter.Made() || !ReadGroups(db, query.WindowedStatement(window),
                                                  query.WindowedValues(window), listed, &certain))
                    return false;
            }
            if (certain.size() >= query.Limit() && !certain.mid(0, query.Limit()).contains(false)) {
                groups = listed.mid(0, query.Limit());
                return true;
            }
            // Groups whose newest rows lie outside the window took places: more of them, a larger window.
            candidates *= kGrowth;
            rows *= kGrowth;
        } else {
            // Large groups: as many more rows as the limit's groups seem to need, twice over.
            rows *= qMax(kGrowth, 2 * query.Limit() / qMax<qint64>(inWindow, 1) + 1);
        }
    }
    return ReadGroups(db, query.PlainStatement(), query.PlainValues(), groups, nullptr);
}

}  // namespace

bool TrafficJournalStore::GetTrafficJournalEvents(QList<TrafficJournalValue>& list, int limit, int fromId,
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
    if (!ruleName.isEmpty() && ruleName != kAnyRule) {
        // The name becomes rule ids first, so that the limit counts only groups of that name.
        QList<int> ids;
        if (!rules_.FindRuleIdsByJournalName(ruleName, ids, filters.otherRuleIds)) return false;
        if (ids.isEmpty() && !filters.otherRuleIds) return true;
        filters.ruleIds = ids;
    }
    const TrafficJournalQuery query(filters, minWindowRows_);

    QList<TrafficJournalValue> groups;
    const bool read = readers_.RunWithin(readLimit_, Access::kRead, false,
                                         [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
                                             if (!ListGroups(db, query, groups)) return false;
                                             transaction.commit_changes(true);
                                             return true;
                                         });
    if (!read) return false;

    // The journal is free again before the configuration database is asked.
    QSet<int> ruleIds;
    for (const TrafficJournalValue& group : groups) ruleIds.insert(group.ruleId);
    QHash<int, QString> names;
    if (!rules_.GetRuleNames(ruleIds.values(), names)) return false;
    for (TrafficJournalValue& group : groups) {
        group.ruleName = names.value(group.ruleId);
        list.append(group);
    }
    return true;
}

int TrafficJournalStore::GetCountTrafficJournalEvents(const QString& after) {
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
            if (!query.next()) return -1;
            transaction.commit_changes(true);
            return query.value(0).toInt();
        });
}

bool TrafficJournalStore::GetTimesEvent(int ruleId, const QString& src, const QString& dst,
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
            if (!sql::AppendTexts(query, times)) return false;
            transaction.commit_changes(true);
            return true;
        });
}

int TrafficJournalStore::GetTrafficJournalSize() {
    return connection_.Run(Access::kRead, -1, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        QSqlQuery query = sql::NewQuery(db);
        if (!sql::Exec(query, QStringLiteral("select count(*)\nfrom journal;")) || !query.next()) return -1;
        transaction.commit_changes(true);
        return query.value(0).toInt();
    });
}
