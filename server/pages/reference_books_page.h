#pragma once

#include <QJsonObject>
#include <QString>

#include "reference_book_value.h"
#include "request_broker.h"

class AuditStore;
class ConfigurationStore;
class RefBookStore;
class RuleStore;

// The page "refbooks": lists the named books of addresses, protocols and timetables as trees, adds a
// book with its members, replaces a book's name, value and members, deletes a book that nothing uses,
// and tells whether anything uses an item. Each change is one transaction: all of it or nothing.
class ReferenceBooksPage : public RequestBroker {
  public:
    // The books are listed from `refBooks` and changed through `configuration`; whether anything uses
    // an item is asked of `rules`, which hold the links; the page's audit rows go through `audit`.
    ReferenceBooksPage(RefBookStore& refBooks, RuleStore& rules, ConfigurationStore& configuration,
                       AuditStore& audit);

    QJsonObject exec(const net_protocol::UserValue& user, const QString& action,
                     const QJsonObject& data) override;
    QJsonObject UnknownAction(const QString& action) const override;

    // The JSON object of a book or an item: "id", "name", "type", "value", and its "content" and
    // "exceptions" built the same way.
    static QJsonObject SerializeRef(const ReferenceBookValue& item);

  private:
    QJsonObject ListReferenceBooks(const QJsonObject& data);
    QJsonObject AddReferenceBook(const net_protocol::UserValue& user, const QJsonObject& data);
    QJsonObject EditReferenceBook(const net_protocol::UserValue& user, const QJsonObject& data);
    QJsonObject DeleteReferenceBook(const net_protocol::UserValue& user, const QJsonObject& data);
    QJsonObject CheckExists(const QJsonObject& data);

    RefBookStore& refBooks_;
    RuleStore& rules_;
    ConfigurationStore& configuration_;
    AuditStore& audit_;
};
