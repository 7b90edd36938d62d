#pragma once

#include <QJsonObject>
#include <QString>

#include "request_broker.h"

class AuditStore;
class RuleStore;
class TrafficJournalStore;

// The page "journal": the traffic journal that the engine fills, read only. "list" gives the rows
// grouped by connection and rule, filtered, sorted and limited; "times" the times of one group;
// "count" the number of rows; "filters" the rule names that the console offers as a filter.
class JournalTrafficEventsPage : public RequestBroker {
  public:
    // Groups in one "list" answer at most, also when the request sets no limit (as the console's
    // search does): a journal of millions of single-packet groups would otherwise become an answer the
    // size of the journal.
    static constexpr int kMaxGroups = 10000;

    // The rows are read from `journal`; the rule names that the console offers as a filter from `rules`;
    // the page's audit rows go through `audit`.
    JournalTrafficEventsPage(TrafficJournalStore& journal, RuleStore& rules, AuditStore& audit);

    QJsonObject exec(const net_protocol::UserValue& user, const QString& action,
                     const QJsonObject& data) override;
    QJsonObject UnknownAction(const QString& action) const override;
    bool TakesLong(const QString& action) const override;

  private:
    QJsonObject List(const net_protocol::UserValue& user, const QJsonObject& data);
    QJsonObject Times(const QJsonObject& data);
    QJsonObject Count(const QJsonObject& data);
    QJsonObject Filters();

    TrafficJournalStore& journal_;
    RuleStore& rules_;
    AuditStore& audit_;
};
