#pragma once

#include <QJsonObject>
#include <QString>
#include <memory>

#include "request_broker.h"

class AuditStore;
class NetModePace;
class SettingsStore;
class fs_wrapper_t;

// Page "settings": the central settings file's source, the main settings and the network mode.
// Everything is read from the database on each request; mode changes are paced for each account. The
// central file's address is looked at through `fs`: only one where no user but root can put a file is kept.
class SettingsPage : public RequestBroker {
  public:
    // The settings and the network mode are kept in `settings`; the page's audit rows go through `audit`;
    // mode changes are paced by `pace`, which every page of the server shares.
    SettingsPage(std::shared_ptr<fs_wrapper_t> fs, SettingsStore& settings, AuditStore& audit,
                 NetModePace& pace);

    QJsonObject exec(const net_protocol::UserValue& user, const QString& action,
                     const QJsonObject& data) override;
    QJsonObject UnknownAction(const QString& action) const override;

  private:
    QJsonObject GetServerSettings();
    QJsonObject ChangeServerSettings(const net_protocol::UserValue& user, const QJsonObject& data);
    QJsonObject GetMainSettings();
    QJsonObject SetMainSettings(const net_protocol::UserValue& user, const QJsonObject& data);
    QJsonObject GetNetMode();
    QJsonObject SetNetMode(const net_protocol::UserValue& user, const QJsonObject& data);

    // An audited refusal of a change of the settings.
    QJsonObject RefuseChange(const net_protocol::UserValue& user, const QString& error);

    std::shared_ptr<fs_wrapper_t> fs_;
    SettingsStore& settings_;
    AuditStore& audit_;
    NetModePace& pace_;
};
