#include "traffic_journal_query.h"

#include <climits>

#include "rule_action.h"
#include "sql_query.h"

namespace {

// A window this many times the limit finds the limit's groups unless groups have many rows each.
constexpr qint64 kWindowRowsPerGroup = 16;
constexpr qint64 kMinWindowRows = 16384;
// Beyond this the window costs as much as grouping everything.
constexpr int kMaxWindowedLimit = 65536;

}  // namespace

TrafficJournalQuery::TrafficJournalQuery(const filters_t& filters)
    : limit_(filters.limit > 0 ? filters.limit : INT_MAX), sort_(filters.sort) {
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

QString TrafficJournalQuery::OrderBy(int sort) {
    switch (sort) {
        case 0:
            return QStringLiteral("j.protocol DESC");
        case 1:
            return QStringLiteral("j.protocol ASC");
        case 3:
            return QStringLiteral("date ASC");
        case 4:
            return QStringLiteral("j.action DESC");
        case 5:
            return QStringLiteral("j.action ASC");
        default:
            return QStringLiteral("date DESC");
    }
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

bool TrafficJournalQuery::Windowed() const {
    return OrderBy(sort_) == OrderBy(-1) && limit_ <= kMaxWindowedLimit;
}

qint64 TrafficJournalQuery::WindowRows() const {
    return qMax(kMinWindowRows, kWindowRowsPerGroup * limit_);
}

QString TrafficJournalQuery::WindowStatement() const {
    // The newest row of a group in the window is its newest row of all, so the window gives each group
    // its date and action; its count needs every row of it, found in one pass over the journal that
    // looks at the sources of the groups found (rows without a source are few and always looked at).
    return QStringLiteral(
               "WITH w AS MATERIALIZED (SELECT j.src, j.dst, j.rule_id, j.protocol, j.timestamp, j.action\n"
               "FROM journal AS j WHERE 1 = 1%1\nORDER BY j.timestamp DESC LIMIT ?),\n"
               "top AS MATERIALIZED (SELECT src, dst, rule_id, protocol, max(timestamp) AS date, action FROM "
               "w\n"
               "GROUP BY src, dst, rule_id, protocol ORDER BY date DESC LIMIT ?),\n"
               "counted AS MATERIALIZED (SELECT j.src, j.dst, j.rule_id, j.protocol, count(*) AS count\n"
               "FROM journal AS j WHERE (j.src IN (SELECT src FROM top) OR j.src IS NULL)%1\n"
               "GROUP BY j.src, j.dst, j.rule_id, j.protocol)\n"
               "SELECT top.date, top.src, top.dst, top.rule_id, counted.count, top.protocol, top.action,\n"
               "(SELECT count(*) FROM w) AS seen\n"
               "FROM top JOIN counted ON counted.src IS top.src AND counted.dst IS top.dst\n"
               "AND counted.rule_id IS top.rule_id AND counted.protocol IS top.protocol\n"
               "ORDER BY top.date DESC;")
        .arg(rowFilter_);
}

QVariantList TrafficJournalQuery::WindowValues() const {
    return rowValues_ + QVariantList{WindowRows(), limit_} + rowValues_;
}

QString TrafficJournalQuery::GroupingStatement() const {
    return QStringLiteral(
               "SELECT max(j.timestamp) as date,\nj.src,\nj.dst,\nj.rule_id,\ncount(*) as "
               "count,\nj.protocol,\n"
               "j.action\nFROM journal as j\nWHERE 1 = 1%1\n"
               "GROUP BY j.src, j.dst, j.rule_id, j.protocol\nORDER BY %2 limit ?;")
        .arg(rowFilter_, OrderBy(sort_));
}

QVariantList TrafficJournalQuery::GroupingValues() const {
    return rowValues_ + QVariantList{limit_};
}
