#include "traffic_journal_query.h"

#include <QStringList>
#include <climits>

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
        rowFilter_ += " AND (j.src LIKE ? ESCAPE '\\' OR j.dst LIKE ? ESCAPE '\\')";
        const QString pattern = sql::ContainsPattern(filters.search);
        rowValues_ << pattern << pattern;
    }
    if (!filters.timeFrom.isEmpty() && !filters.timeTo.isEmpty()) {
        rowFilter_ += " AND (j.timestamp > ? AND j.timestamp < ?)";
        rowValues_ << filters.timeFrom << filters.timeTo;
    }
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
    if (filters.ruleIds) {
        rowFilter_ += QStringLiteral(" AND j.rule_id %1 (%2)")
                          .arg(filters.otherRuleIds ? "NOT IN" : "IN", sql::IdList(*filters.ruleIds));
    }
}

int TrafficJournalQuery::ActionCode(const QString& word) {
    const QString lower = word.toLower();
    if (lower.isEmpty() || lower == QStringLiteral("любой") || lower == QStringLiteral("любое")) return 0;
    if (lower == QStringLiteral("уведомляет")) return 2;
    if (lower == QStringLiteral("блокирует")) return 4;
    return 1;
}

QString TrafficJournalQuery::ActionText(int code) {
    switch (code) {
        case rule_action::kAcceptCode:
            return QLatin1String(rule_action::kAccept);
        case rule_action::kLogCode:
            return QLatin1String(rule_action::kLog);
        default:
            return QLatin1String(rule_action::kDrop);
    }
}

qint64 TrafficJournalQuery::FirstWindowRows() const {
    return qMax(minWindowRows_, kWindowRowsPerGroup * limit_);
}

QString TrafficJournalQuery::KeptOfNewestStatement() const {
    return QStringLiteral(
               "SELECT count(*) FROM (SELECT * FROM journal ORDER BY timestamp DESC LIMIT ?) AS j WHERE 1 = "
               "1%1;")
        .arg(rowFilter_);
}

QVariantList TrafficJournalQuery::KeptOfNewestValues(qint64 rows) const {
    return QVariantList{rows} + rowValues_;
}

QString TrafficJournalQuery::FirstValueStatement() const {
    return QStringLiteral("SELECT j.%1 FROM journal AS j WHERE 1 = 1%2 ORDER BY j.%1 %3 LIMIT 1;")
        .arg(QLatin1String(column_), rowFilter_, descending_ ? "DESC" : "ASC");
}

QVariantList TrafficJournalQuery::FirstValueValues() const {
    return rowValues_;
}

QString TrafficJournalQuery::NextValueStatement() const {
    return QStringLiteral("SELECT j.%1 FROM journal AS j WHERE j.%1 %2 ?%3 ORDER BY j.%1 %4 LIMIT 1;")
        .arg(QLatin1String(column_), descending_ ? "<" : ">", rowFilter_, descending_ ? "DESC" : "ASC");
}

QVariantList TrafficJournalQuery::NextValueValues(const QVariant& value) const {
    return QVariantList{value} + rowValues_;
}

QString TrafficJournalQuery::WindowStatement(const QVariant& value) const {
    const QString of = value.isNull() ? QStringLiteral("1 = 1") : QStringLiteral("j.%1 IS ?").arg(column_);
    // The last row in the window's direction is its oldest newest first, its newest oldest first; a
    // window that reaches rows without a timestamp has none.
    return QStringLiteral(
               "SELECT count(*), CASE WHEN count(t) = count(*) THEN %1(t) END FROM (SELECT j.timestamp AS t\n"
               "FROM journal AS j WHERE %2%3 ORDER BY j.timestamp %4 LIMIT ?);")
        .arg(oldestFirst_ ? "max" : "min", of, rowFilter_, oldestFirst_ ? "ASC" : "DESC");
}

QVariantList TrafficJournalQuery::WindowValues(const QVariant& value, qint64 rows) const {
    QVariantList values;
    if (!value.isNull()) values << value;
    return values + rowValues_ + QVariantList{rows};
}

QString TrafficJournalQuery::RegionCondition(const QList<region_t>& regions) const {
    QStringList arms;
    for (const region_t& region : regions) {
        QStringList terms;
        if (column_) terms << QStringLiteral("j.%1 IS ?").arg(column_);
        if (!region.bound.isNull()) {
            terms << (oldestFirst_ ? QStringLiteral("(j.timestamp <= ? OR j.timestamp IS NULL)")
                                   : QStringLiteral("j.timestamp >= ?"));
        }
        arms << (terms.isEmpty() ? QStringLiteral("1 = 1") : '(' + terms.join(QLatin1String(" AND ")) + ')');
    }
    return '(' + arms.join(QLatin1String(" OR ")) + ')';
}

QVariantList TrafficJournalQuery::RegionValues(const QList<region_t>& regions) const {
    QVariantList values;
    for (const region_t& region : regions) {
        if (column_) values << region.value;
        if (!region.bound.isNull()) values << region.bound;
    }
    return values;
}

QString TrafficJournalQuery::CertainExpression(const QList<region_t>& regions, const QString& alias) const {
    const auto within = [&](const region_t& region) {
        if (region.bound.isNull()) return QStringLiteral("1");
        return oldestFirst_ ? QStringLiteral("(%1.timestamp <= ? OR %1.timestamp IS NULL)").arg(alias)
                            : QStringLiteral("coalesce(%1.timestamp >= ?, 0)").arg(alias);
    };
    if (!column_) return within(regions.value(0));
    QString cases = QStringLiteral("CASE");
    for (const region_t& region : regions)
        cases +=
            QStringLiteral(" WHEN %1.%2 IS ? THEN %3").arg(alias, QLatin1String(column_), within(region));
    return cases + QStringLiteral(" ELSE 0 END");
}

QString TrafficJournalQuery::OrderBy(const QString& alias) const {
    const QString date = oldestFirst_ ? QStringLiteral("%1.timestamp ASC, %1.id ASC")
                                      : QStringLiteral("%1.timestamp DESC, %1.id DESC");
    if (!column_) return date.arg(alias);
    return QStringLiteral("%1.%2 %3, ").arg(alias, QLatin1String(column_), descending_ ? "DESC" : "ASC") +
           date.arg(alias);
}

QString TrafficJournalQuery::RegionGroupsStatement(const QList<region_t>& regions) const {
    return QStringLiteral(
               "SELECT count(*) FROM (SELECT DISTINCT j.src, j.dst, j.rule_id, j.protocol FROM journal AS j\n"
               "WHERE %1%2);")
        .arg(RegionCondition(regions), rowFilter_);
}

QVariantList TrafficJournalQuery::RegionGroupsValues(const QList<region_t>& regions) const {
    return RegionValues(regions) + rowValues_;
}

QString TrafficJournalQuery::WindowedStatement(const QList<region_t>& regions) const {
    // The rows of every group of the best candidates are found in one pass that looks at their sources
    // (rows without a source are few and always looked at); the rows' own order gives the ranks.
    return QStringLiteral(
               "WITH region AS MATERIALIZED (SELECT %1 FROM journal AS j WHERE %2%3),\n"
               "candidate AS MATERIALIZED (SELECT r.src, r.dst, r.rule_id, r.protocol FROM (SELECT *,\n"
               "row_number() OVER (PARTITION BY %4 ORDER BY %5) AS rank FROM region) AS r\n"
               "WHERE r.rank = 1 ORDER BY %6 LIMIT ?),\n"
               "member AS MATERIALIZED (SELECT %1 FROM journal AS j\n"
               "WHERE (j.src IN (SELECT src FROM candidate) OR j.src IS NULL)%3),\n"
               "ranked AS (SELECT *, count(*) OVER g AS count, row_number() OVER (g ORDER BY %5) AS rank\n"
               "FROM member WINDOW g AS (PARTITION BY %4))\n"
               "SELECT n.timestamp, n.src, n.dst, n.rule_id, n.count, n.protocol, n.action, %7\n"
               "FROM ranked AS n JOIN candidate AS c ON c.src IS n.src AND c.dst IS n.dst\n"
               "AND c.rule_id IS n.rule_id AND c.protocol IS n.protocol\n"
               "WHERE n.rank = 1 ORDER BY %8;")
        .arg(QLatin1String(kColumns), RegionCondition(regions), rowFilter_, QLatin1String(kGroupKey),
             QLatin1String(kNewestFirst), OrderBy(QStringLiteral("r")), CertainExpression(regions, "n"),
             OrderBy(QStringLiteral("n")));
}

QVariantList TrafficJournalQuery::WindowedValues(const QList<region_t>& regions, qint64 candidates) const {
    // The certainty of a group asks the same of it as the regions of the rows: their values again.
    return RegionValues(regions) + rowValues_ + QVariantList{candidates} + rowValues_ + RegionValues(regions);
}

QString TrafficJournalQuery::PlainStatement() const {
    return QStringLiteral(
               "SELECT n.timestamp, n.src, n.dst, n.rule_id, n.count, n.protocol, n.action FROM (SELECT %1,\n"
               "count(*) OVER g AS count, row_number() OVER (g ORDER BY %2) AS rank\n"
               "FROM journal AS j WHERE 1 = 1%3 WINDOW g AS (PARTITION BY %4)) AS n\n"
               "WHERE n.rank = 1 ORDER BY %5 LIMIT ?;")
        .arg(QLatin1String(kColumns), QLatin1String(kNewestFirst), rowFilter_, QLatin1String(kGroupKey),
             OrderBy(QStringLiteral("n")));
}

QVariantList TrafficJournalQuery::PlainValues() const {
    return rowValues_ + QVariantList{limit_};
}
