/*
 * Builds the SQL text and matching bound values of one journal listing from the filters. The
 * constructor turns the sort code into a column, a direction and a date order, and turns the other
 * filters into rowFilter_ conditions, with rowValues_ in placeholder order. Each Statement method
 * pairs with its Values method, whose list must follow the statement's placeholders left to right.
 * Window conditions come before the row filters, and the row-filter values come before any limit
 * or window counts.
 */
#include "traffic_journal_query.h"

#include <QStringList>
#include <climits>

#include "candidate_filter.h"
#include "rule_action.h"
#include "sql_query.h"

namespace {

const char* const kColumns = "j.id, j.timestamp, j.src, j.dst, j.rule_id, j.protocol, j.action";
const char* const kGroupKey = "src, dst, rule_id, protocol";
// The rank of a row within its group, newest first.
const char* const kNewestFirst = "timestamp DESC, id DESC";

}  // namespace

TrafficJournalQuery::TrafficJournalQuery(const filters_t& filters, qint64 minWindowRows)
    : limit_(filters.limit > 0 ? filters.limit : INT_MAX), minWindowRows_(minWindowRows) {
    // Codes 0 and 4 are descending, 1 and 5 ascending. Code 3 leaves column_ null and reverses the
    // date order. Any other code keeps the defaults: by date, newest first.
    switch (filters.sort) {
        case 0:
        case 1:
            column_ = "protocol";
            descending_ = filters.sort == 0;
            break;
        case 4:
        case 5:
            column_ = "action";
            descending_ = filters.sort == 4;
            break;
        case 3:
            oldestFirst_ = true;
            break;
        default:
            break;
    }
    if (!filters.search.isEmpty()) {
        // One pattern is bound twice, once for each column.
        rowFilter_ += " AND (j.src LIKE ? ESCAPE '\\' OR j.dst LIKE ? ESCAPE '\\')";
        const QString pattern = sql::ContainsPattern(filters.search);
        rowValues_ << pattern << pattern;
    }
    // The time filter applies only when both bounds are given. Both bounds are exclusive and
    // compared as text.
    if (!filters.timeFrom.isEmpty() && !filters.timeTo.isEmpty()) {
        rowFilter_ += " AND (j.timestamp > ? AND j.timestamp < ?)";
        rowValues_ << filters.timeFrom << filters.timeTo;
    }
    // Code 0 adds no condition. An unknown word gives 1, which then filters on action 1.
    if (const int code = ActionCode(filters.action)) {
        rowFilter_ += " AND j.action = ?";
        rowValues_ << code;
    }
    if (filters.fromId > 0) {
        rowFilter_ += " AND j.id > ?";
        rowValues_ << filters.fromId;
    }
    if (filters.toId > 0) {
        rowFilter_ += " AND j.id <= ?";
        rowValues_ << filters.toId;
    }
    // The ids are written into the text, not bound. In SQL, rows with a NULL rule_id pass neither
    // IN nor NOT IN.
    if (filters.ruleIds) {
        rowFilter_ += QStringLiteral(" AND j.rule_id %1 (%2)")
                          .arg(filters.otherRuleIds ? "NOT IN" : "IN", sql::IdList(*filters.ruleIds));
    }
}

int TrafficJournalQuery::ActionCode(const QString& word) {
    const QString lower = word.toLower();
    // QString::toLower also folds Cyrillic letters, so the words match in any case.
    if (lower.isEmpty() || lower == QStringLiteral("любой") || lower == QStringLiteral("любое")) return 0;
    if (lower == QStringLiteral("уведомляет")) return 2;
    if (lower == QStringLiteral("блокирует")) return 4;
    return 1;
}

QString TrafficJournalQuery::ActionText(int code) {
    switch (code) {
        // Any code other than these two reads as DROP, 0 included.
        case rule_action::kAcceptCode:
            return QLatin1String(rule_action::kAccept);
        case rule_action::kLogCode:
            return QLatin1String(rule_action::kLog);
        default:
            return QLatin1String(rule_action::kDrop);
    }
}

qint64 TrafficJournalQuery::FirstWindowRows() const {
    // For example, a limit of 100 gives max(4096, 400) = 4096 rows, and a limit of 2000 gives
    // 8000. The product is taken in qint64, so even INT_MAX does not overflow.
    return qMax(minWindowRows_, kWindowRowsPerGroup * limit_);
}

QString TrafficJournalQuery::KeptOfNewestStatement() const {
    // The LIMIT picks the newest rows before the filters are applied, so the count is of the rows
    // the filters keep among them. "1 = 1" lets rowFilter_, which starts with AND, be appended as
    // is, even when it is empty.
    return QStringLiteral(
               "SELECT count(*) FROM (SELECT * FROM journal ORDER BY timestamp DESC LIMIT ?) AS j WHERE 1 = "
               "1%1;")
        .arg(rowFilter_);
}

QVariantList TrafficJournalQuery::KeptOfNewestValues(qint64 rows) const {
    return QVariantList{rows} + rowValues_;
}

QString TrafficJournalQuery::FirstValueStatement() const {
    // column_ comes only from the constructor's two literals, so the text holds no filter input.
    return QStringLiteral("SELECT j.%1 FROM journal AS j WHERE 1 = 1%2 ORDER BY j.%1 %3 LIMIT 1;")
        .arg(QLatin1String(column_), rowFilter_, descending_ ? "DESC" : "ASC");
}

QVariantList TrafficJournalQuery::FirstValueValues() const {
    return rowValues_;
}

QString TrafficJournalQuery::ValueRowsStatement() const {
    // IS NOT NULL drops the null value. GROUP BY gives one row per value with its row count, in
    // the sort's direction.
    return QStringLiteral(
               "SELECT j.%1, count(*) FROM journal AS j WHERE j.%1 IS NOT NULL%2 GROUP BY j.%1 ORDER BY j.%1 "
               "%3;")
        .arg(QLatin1String(column_), rowFilter_, descending_ ? "DESC" : "ASC");
}

QVariantList TrafficJournalQuery::ValueRowsValues() const {
    return rowValues_;
}

QString TrafficJournalQuery::WindowStatement(const QVariant& value) const {
    // The last row in the window's direction is its oldest newest first, its newest oldest first; a
    // window that reaches rows without a timestamp has none.
    const QString last = QStringLiteral("SELECT count(*), CASE WHEN count(t) = count(*) THEN %1(t) END FROM ")
                             .arg(oldestFirst_ ? "max" : "min");
    // Oldest first, ASC puts null timestamps first, and the window's bound then comes out null.
    if (value.isNull()) {
        return last + QStringLiteral(
                          "(SELECT j.timestamp AS t FROM journal AS j WHERE 1 = 1%1 ORDER BY j.timestamp %2 "
                          "LIMIT ?);")
                          .arg(rowFilter_, oldestFirst_ ? "ASC" : "DESC");
    }
    // Newest first through the timestamp index, the value's rows picked out on the way: a value of many
    // of the newest rows has its window after a short walk.
    return last + QStringLiteral(
                      "(SELECT t FROM (SELECT j.timestamp AS t, j.%1 AS v FROM journal AS j WHERE 1 = 1%2\n"
                      "ORDER BY j.timestamp DESC LIMIT ?) WHERE v = ? LIMIT ?);")
                      .arg(QLatin1String(column_), rowFilter_);
}

QVariantList TrafficJournalQuery::WindowValues(const QVariant& value, qint64 rows, qint64 scanned) const {
    // The placeholders run: row filters, then scanned, value and rows.
    if (value.isNull()) return rowValues_ + QVariantList{rows};
    return rowValues_ + QVariantList{scanned, value, rows};
}

QString TrafficJournalQuery::WindowCondition(const window_t& window, const QString& alias) const {
    // By date the condition is the bound alone. Oldest first it also keeps the null-timestamp
    // rows, which ASC sorts first.
    if (!column_) {
        return oldestFirst_ ? QStringLiteral("(%1.timestamp <= ? OR %1.timestamp IS NULL)").arg(alias)
                            : QStringLiteral("%1.timestamp >= ?").arg(alias);
    }
    const QString column = alias + '.' + QLatin1String(column_);
    // Written so that the timestamp index finds the value's newest rows when no value comes before it.
    if (window.bound.isNull()) {
        // With no bound, all of the value's rows are in. For example, descending with value 5,
        // before gives "col >= 5" (this value and every earlier one), and otherwise "col = 5".
        return window.before ? QStringLiteral("%1 %2 ?").arg(column, descending_ ? ">=" : "<=")
                             : QStringLiteral("%1 = ?").arg(column);
    }
    const QString ofValue = QStringLiteral("%1 = ? AND %2.timestamp >= ?").arg(column, alias);
    // The strict comparison keeps the earlier values apart from this value's rows, which count
    // only from the bound on.
    return window.before ? QStringLiteral("(%1 %2 ? OR %3)").arg(column, descending_ ? ">" : "<", ofValue)
                         : '(' + ofValue + ')';
}

QVariantList TrafficJournalQuery::WindowConditionValues(const window_t& window) const {
    // Follows WindowCondition's placeholders: with before and a bound, the value twice (the strict
    // comparison, then the equality), otherwise once; then the bound, when there is one.
    QVariantList values;
    if (column_) {
        if (window.before && !window.bound.isNull()) values << window.value;
        values << window.value;
    }
    if (!window.bound.isNull()) values << window.bound;
    return values;
}

QString TrafficJournalQuery::OrderBy(const QString& alias) const {
    // Ids break ties between equal timestamps, so the order is total, like the group rank.
    const QString date = oldestFirst_ ? QStringLiteral("%1.timestamp ASC, %1.id ASC")
                                      : QStringLiteral("%1.timestamp DESC, %1.id DESC");
    if (!column_) return date.arg(alias);
    return QStringLiteral("%1.%2 %3, ").arg(alias, QLatin1String(column_), descending_ ? "DESC" : "ASC") +
           date.arg(alias);
}

QString TrafficJournalQuery::CandidatesStatement(const window_t& window) const {
    // Rank 1 is each group's newest row inside the window, not always its true newest. count(*)
    // OVER () is evaluated after "r.rank = 1" and before LIMIT, so it counts every group in the
    // window.
    return QStringLiteral(
               "SELECT r.id, CAST(r.src AS BLOB), count(*) OVER () FROM (SELECT %1,\n"
               "row_number() OVER (PARTITION BY %2 ORDER BY %3) AS rank FROM journal AS j WHERE %4%5) AS r\n"
               "WHERE r.rank = 1 ORDER BY %6 LIMIT ?;")
        .arg(QLatin1String(kColumns), QLatin1String(kGroupKey), QLatin1String(kNewestFirst),
             WindowCondition(window, QStringLiteral("j")), rowFilter_, OrderBy(QStringLiteral("r")));
}

QVariantList TrafficJournalQuery::CandidatesValues(const window_t& window, qint64 candidates) const {
    return WindowConditionValues(window) + rowValues_ + QVariantList{candidates};
}

QString TrafficJournalQuery::WindowedStatement(const window_t& window) const {
    // The one pass over the journal takes the rows of the candidates' sources (and those without a source,
    // few and always taken); a group with a candidate's row in it is that candidate's.
    return QStringLiteral(
               "SELECT n.timestamp, n.src, n.dst, n.rule_id, n.count, n.protocol, n.action, coalesce(%1, 0)\n"
               "FROM (SELECT %2, count(*) OVER g AS count, row_number() OVER (g ORDER BY %3) AS rank,\n"
               "max(%4(j.id)) OVER g AS candidate FROM journal AS j WHERE %5(j.src)%6\n"
               "WINDOW g AS (PARTITION BY %7)) AS n WHERE n.rank = 1 AND n.candidate ORDER BY %8;")
        .arg(WindowCondition(window, QStringLiteral("n")), QLatin1String(kColumns),
             QLatin1String(kNewestFirst), QLatin1String(candidate_filter_t::kRowFunction),
             QLatin1String(candidate_filter_t::kSourceFunction), rowFilter_, QLatin1String(kGroupKey),
             OrderBy(QStringLiteral("n")));
}

QVariantList TrafficJournalQuery::WindowedValues(const window_t& window) const {
    // Whether a group is certain asks the same of its newest row as the window of the rows.
    return WindowConditionValues(window) + rowValues_;
}

QString TrafficJournalQuery::PlainStatement() const {
    // Uses the same group partition and newest-first rank as the windowed statement, so its rows,
    // counts and actions agree with a windowed answer.
    return QStringLiteral(
               "SELECT n.timestamp, n.src, n.dst, n.rule_id, n.count, n.protocol, n.action FROM (SELECT %1,\n"
               "count(*) OVER g AS count, row_number() OVER (g ORDER BY %2) AS rank\n"
               "FROM journal AS j WHERE 1 = 1%3 WINDOW g AS (PARTITION BY %4)) AS n\n"
               "WHERE n.rank = 1 ORDER BY %5 LIMIT ?;")
        .arg(QLatin1String(kColumns), QLatin1String(kNewestFirst), rowFilter_, QLatin1String(kGroupKey),
             OrderBy(QStringLiteral("n")));
}

QVariantList TrafficJournalQuery::PlainValues() const {
    // LIMIT gets limit_, INT_MAX when the filters give no limit.
    return rowValues_ + QVariantList{limit_};
}
