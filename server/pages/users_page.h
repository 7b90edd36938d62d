#pragma once

#include <QJsonObject>
#include <QString>

#include "event_type.h"
#include "request_broker.h"

class AuditStore;
class UserStore;

// Page "users": console accounts. An administrator manages every account; anyone else sees and edits
// only its own, and may change neither its login nor its role. Passwords never leave the server.
class UsersPage : public RequestBroker {
  public:
    // The accounts are kept in `users`; the page's audit rows go through `audit`.
    UsersPage(UserStore& users, AuditStore& audit);

    QJsonObject exec(const net_protocol::UserValue& user, const QString& action,
                     const QJsonObject& data) override;
    QJsonObject UnknownAction(const QString& action) const override;

  private:
    QJsonObject List(const net_protocol::UserValue& user);
    QJsonObject Add(const net_protocol::UserValue& user, const QJsonObject& data);
    QJsonObject Edit(const net_protocol::UserValue& user, const QJsonObject& data);
    QJsonObject Delete(const net_protocol::UserValue& user, const QJsonObject& data);
    QJsonObject Exist(const net_protocol::UserValue& user, const QJsonObject& data);

    // Registers `event` for the user and answers `error`.
    QJsonObject Refuse(const net_protocol::UserValue& user, EventType event, const QString& error);

    UserStore& users_;
    AuditStore& audit_;
};
