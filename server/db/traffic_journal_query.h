#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <optional>

// The statements of one traffic-journal listing, built from the console's filters; no database here.
//
// A group is the set of rows with the same src, dst, rule_id and protocol among the rows that pass the
// row filters. Its newest row is the one with the latest timestamp, of those the last written (highest
// id); the group's date and action are that row's, its count the number of its rows. The orders are
// total: by date, newest first (the newest rows' timestamps, then ids, descending); by date, oldest
// first (the exact reverse); by protocol or by action, either way, and then by date, newest first.
// Every statement gives the columns date, src, dst, rule_id, count, protocol, action.
//
// The plain statement groups every row and then sorts the groups: its cost grows with the whole journal,
// a sort of millions of rows. The windowed statements find the same groups from a window of the journal:
// the first rows in the order of their own, each row taken as if it were its group's newest, read through
// the timestamp index (the only index the engine's writer keeps up besides the ids). By date, the window
// is the newest rows from a bound on (oldest first: the oldest up to a bound); by a column, every row of
// the values before one value in the order, and of that value the newest rows from a bound on. A group
// whose newest row lies in the window comes, in the order, before every group whose newest row does not,
// so the window holds, in order, every group up to its bound; one pass over the journal then counts the
// rows of the best of them and finds their true newest rows. Whether a group is certain is worked out
// with its true newest row (a group's action may come from a row outside the window), and only the
// groups before the first uncertain one are the answer. When the window holds too few groups, the listing
// tries again with a larger one; a window that would hold every row gives way to the plain statement.
class TrafficJournalQuery {
  public:
    struct filters_t {
        int limit = -1;    // groups; 0 or less: no limit
        int fromId = -1;   // rows with a greater id, when above 0
        int toId = -1;     // rows with an id up to this, when above 0
        QString search;    // src or dst contains it (ASCII letters in any case; % and _ plain)
        QString timeFrom;  // timeFrom < timestamp < timeTo, as text, when both are given
        QString timeTo;
        QString action;  // an action word (ActionCode)
        int sort = -1;   // a sort code: 0/1 protocol descending/ascending, 3 date oldest first, 4/5 action
                         // descending/ascending, anything else date newest first
        // Rows of these rule ids only, or, when `otherRuleIds` is set, of every other rule id.
        std::optional<QList<int>> ruleIds;
        bool otherRuleIds = false;
    };

    // The rows a window holds. By date: those from the timestamp `bound` on in the window's direction
    // (`value` null). By a column: the rows of `value` from `bound` on (all of them for a null bound), and
    // when `before` is set, every row of the values that come before `value` in the order.
    struct window_t {
        QVariant value;
        QVariant bound;
        bool before = false;
    };

    // Of the newest rows, the filters keep at least one in this many where a window is worth its index.
    static constexpr qint64 kSparsestWindowed = 32;
    // Rows of a first window per group of the limit, and at least; windows of more than kMaxWindowedLimit
    // groups cost as much as the plain statement.
    static constexpr qint64 kWindowRowsPerGroup = 4;
    static constexpr qint64 kMinWindowRows = 4096;
    static constexpr int kMaxWindowedLimit = 65536;
    // A window by a column first looks for its value's rows among this many times its rows of the newest,
    // where a value of many rows has them; a value of few rows there has its count of rows asked.
    static constexpr qint64 kWalkRowsPerWindowRow = 16;

    // minWindowRows: kMinWindowRows, or fewer for tests that look at windows of a small journal.
    explicit TrafficJournalQuery(const filters_t& filters, qint64 minWindowRows = kMinWindowRows);

    // The action code that an action word keeps, compared without regard to case: 0 (no filter) for
    // "", "любой" and "любое"; 2 for "уведомляет"; 4 for "блокирует"; 1 for any other text.
    static int ActionCode(const QString& word);
    // "ACCEPT" for 1, "LOG" for 2, "DROP" for 4 and for any other code.
    static QString ActionText(int code);

    int Limit() const { return limit_; }
    // Whether a window can answer: a limit small enough for one.
    bool Windowed() const { return limit_ <= kMaxWindowedLimit; }
    qint64 FirstWindowRows() const;
    // Whether the order goes by a column of the rows before the date: a window by a value of it.
    bool ByColumn() const { return column_ != nullptr; }

    // A window reads its rows newest first through an index and skips those that the row filters refuse:
    // a filter that keeps few rows (a search for one address) would have it read most of the journal, one
    // row at a time, where one pass of the plain statement reads it in order. The number of rows that the
    // filters keep of the newest `rows` tells them apart; without row filters there is nothing to tell.
    bool Filtered() const { return !rowFilter_.isEmpty(); }
    QString KeptOfNewestStatement() const;
    QVariantList KeptOfNewestValues(qint64 rows) const;

    // The first value of the sort's column in the order (one row; none without rows). A null value,
    // first in ascending order and last in descending, is not for a window: a journal with one is left to
    // the plain statement.
    QString FirstValueStatement() const;
    QVariantList FirstValueValues() const;
    // Every value of the sort's column but null with its number of rows, in the order.
    QString ValueRowsStatement() const;
    QVariantList ValueRowsValues() const;
    // Of the newest `scanned` rows (-1: all), the first `rows` of `value` (null: of any value) in the
    // window's direction: one row with their number and the timestamp of the last of them (null when one
    // of them has none).
    QString WindowStatement(const QVariant& value) const;
    QVariantList WindowValues(const QVariant& value, qint64 rows, qint64 scanned) const;

    // The best `candidates` groups with a row in the window by what the window shows of them, in the
    // order: the id of each one's newest row there, its source (as CAST(src AS BLOB)), and the number of
    // groups in the window (every row gives the same).
    QString CandidatesStatement(const window_t& window) const;
    QVariantList CandidatesValues(const window_t& window, qint64 candidates) const;
    // The same groups with their true date, count and action, in the order; a last column says whether
    // each is certain (1) or not (0). It asks candidate_filter_t's functions, made from the candidates, of
    // every row of the journal.
    QString WindowedStatement(const window_t& window) const;
    QVariantList WindowedValues(const window_t& window) const;

    QString PlainStatement() const;
    QVariantList PlainValues() const;

  private:
    // Whether the row under `alias` lies in the window (1) or not (0), with WindowConditionValues.
    QString WindowCondition(const window_t& window, const QString& alias) const;
    QVariantList WindowConditionValues(const window_t& window) const;
    // The order of groups given by their newest rows under `alias`.
    QString OrderBy(const QString& alias) const;

    int limit_;
    qint64 minWindowRows_;
    const char* column_ = nullptr;  // "protocol" or "action" when the order goes by it first
    bool descending_ = true;        // the column's direction
    bool oldestFirst_ = false;      // the order by date, oldest first
    QString rowFilter_;             // " AND ..." conditions on "journal j"
    QVariantList rowValues_;
};
