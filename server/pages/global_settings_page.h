#pragma once

#include <QJsonObject>
#include <QString>
#include <chrono>
#include <memory>

#include "configuration_transfer.h"
#include "request_broker.h"

class AuditStore;
class ConfigurationStore;
class RefBookStore;
class RuleStore;
class SettingsStore;
class fs_wrapper_t;

// Page "global_settings": the configuration exported to and imported from a file that the console
// user names, and the self-test request. The file is opened with the permissions of the user at the
// other end of the connection, never with the server's.
class GlobalSettingsPage : public RequestBroker {
  public:
    // What the answer to a self-test request waits, so that the engine may have started the test.
    static constexpr std::chrono::milliseconds kSelftestPause{2000};

    // The exchanged configuration is kept in the stores (see ConfigurationTransfer); the audit journal is
    // checked, and the page's audit rows go, through `audit`.
    GlobalSettingsPage(std::shared_ptr<fs_wrapper_t> fs, SettingsStore& settings, RuleStore& rules,
                       RefBookStore& refBooks, ConfigurationStore& configuration, AuditStore& audit,
                       std::chrono::milliseconds selftestPause = kSelftestPause);

    QJsonObject exec(const net_protocol::UserValue& user, const QString& action,
                     const QJsonObject& data) override;
    QJsonObject UnknownAction(const QString& action) const override;
    bool TakesLong(const QString& action) const override;

    QJsonObject Upload(const net_protocol::UserValue& user, const QJsonObject& data);
    QJsonObject Download(const net_protocol::UserValue& user, const QJsonObject& data);
    QJsonObject Selftest(const QJsonObject& data);

  private:
    // The file named by the request and who opens it; false with the answer that refuses them.
    bool ExchangeFile(const net_protocol::UserValue& user, const QString& action, const QJsonObject& data,
                      QString& path, fs_identity_t& who, QJsonObject& refusal);

    std::shared_ptr<fs_wrapper_t> fs_;
    AuditStore& audit_;
    // The export and import of the configuration in the page's stores, through `fs_`.
    ConfigurationTransfer transfer_;
    const std::chrono::milliseconds selftestPause_;
};
