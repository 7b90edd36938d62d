#pragma once

#include <QList>
#include <QString>
#include <QVariantList>
#include <optional>

// The statements of one traffic-journal listing, built from the console's filters; no database here.
//
// A group is the set of rows with the same src, dst, rule_id and protocol among the rows that pass
// the row filters; its date is its newest timestamp, its count its number of rows, its action that of
// its newest row. Both statements give the columns date, src, dst, rule_id, count, protocol, action.
//
// The grouping statement groups every row and then sorts the groups: its cost grows with the whole
// table. In the default order (newest group first) the windowed statement finds the same groups from
// the newest rows alone: the first `limit` distinct groups met while walking the rows newest first
// are exactly the `limit` groups with the newest dates, so it groups only the newest rows (the
// window) and then counts the rows of just the groups it returns. When the window holds fewer groups
// than the limit and is full, older rows may hold more groups: then the grouping statement answers.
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
        int sort = -1;   // a sort code (OrderBy)
        // Rows of these rule ids only, or, when `otherRuleIds` is set, of every other rule id.
        std::optional<QList<int>> ruleIds;
        bool otherRuleIds = false;
    };

    explicit TrafficJournalQuery(const filters_t& filters);

    // The action code that an action word keeps, compared without regard to case: 0 (no filter) for
    // "", "любой" and "любое"; 2 for "уведомляет"; 4 for "блокирует"; 1 for any other text.
    static int ActionCode(const QString& word);
    // The order of the groups for a sort code: 0/1 protocol descending/ascending, 4/5 the action
    // descending/ascending, 3 date ascending, anything else date descending.
    static QString OrderBy(int sort);
    // "ACCEPT" for 1, "LOG" for 2, "DROP" for 4 and for any other code.
    static QString ActionText(int code);

    int Limit() const { return limit_; }
    // Whether the windowed statement can answer (the groups come newest first and the limit is small
    // enough for a window).
    bool Windowed() const;
    // The rows a window holds.
    qint64 WindowRows() const;
    // The windowed statement; it gives one more column, the number of rows its window held.
    QString WindowStatement() const;
    QVariantList WindowValues() const;
    QString GroupingStatement() const;
    QVariantList GroupingValues() const;

  private:
    int limit_;
    int sort_;
    QString rowFilter_;  // " AND ..." conditions on "journal j"
    QVariantList rowValues_;
};
