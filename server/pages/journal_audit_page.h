#pragma once

#include <QJsonObject>
#include <QString>
#include <memory>

#include "db_connection.h"
#include "request_broker.h"

class process_wrapper_t;

// Page "journal_audit": the audit journal with its filters, the names it can be filtered by, and the
// state of the last self-test.
class JournalAuditPage : public RequestBroker {
  public:
    explicit JournalAuditPage(std::shared_ptr<process_wrapper_t> process,
                              DbConnection& db = *DbConnection::GetInstance());

    QJsonObject exec(const net_protocol::UserValue& user, const QString& action,
                     const QJsonObject& data) override;
    QJsonObject UnknownAction(const QString& action) const override;

  private:
    QJsonObject List(const net_protocol::UserValue& user, const QJsonObject& data);
    QJsonObject LastSelftest();
    QJsonObject SourceNames();

    std::shared_ptr<process_wrapper_t> process_;
    DbConnection& db_;
};
