#pragma once

#include <QJsonObject>
#include <QString>
#include <memory>

#include "request_broker.h"

class AuditStore;
class process_wrapper_t;

// Page "journal_audit": the audit journal with its filters, the initiators and event types it can be
// filtered by, and the state of the last self-test.
class JournalAuditPage : public RequestBroker {
  public:
    // Rows in one "list" answer at most, also when the request sets no limit: the journal may hold
    // far more rows than one answer can carry (the shipped size limit is 100,000).
    static constexpr int kMaxRows = 10000;
    // The rows of one "list" answer as compact JSON, each counted with room for its indentation: the
    // rows up to this size are answered, within what a connection sends (32 MiB) however long the
    // users' names and the rows' texts are. 10,000 rows of the longest texts stored take about 26 MB.
    static constexpr int kMaxAnswerBytes = 28 << 20;

    // The journal is read, and the page's audit rows go, through `audit`.
    JournalAuditPage(std::shared_ptr<process_wrapper_t> process, AuditStore& audit);

    QJsonObject exec(const net_protocol::UserValue& user, const QString& action,
                     const QJsonObject& data) override;
    QJsonObject UnknownAction(const QString& action) const override;
    bool TakesLong(const QString& action) const override;

  private:
    QJsonObject List(const net_protocol::UserValue& user, const QJsonObject& data);
    QJsonObject LastSelftest();
    QJsonObject SourceNames();

    std::shared_ptr<process_wrapper_t> process_;
    AuditStore& audit_;
};
