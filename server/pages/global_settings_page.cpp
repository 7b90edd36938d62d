#include "global_settings_page.h"

#include <thread>

#include "exchange_path.h"
#include "fs_wrapper.h"
#include "integrity_journal_check.h"
#include "json_values.h"
#include "role_table.h"
#include "server_log.h"
#include "server_register_audit_event.h"
#include "st_settings.h"

namespace {

const QString kPage = QStringLiteral("global_settings");
// An export holds the whole firewall configuration: only its owner reads it.
constexpr mode_t kExportMode = 0600;

QJsonObject Failure(const QString& error) {
    return RequestBroker::CreateResponse(QJsonObject(), false, error);
}

}  // namespace

GlobalSettingsPage::GlobalSettingsPage(std::shared_ptr<fs_wrapper_t> fs, SettingsStore& settings,
                                       RuleStore& rules, RefBookStore& refBooks,
                                       ConfigurationStore& configuration, AuditStore& audit,
                                       std::chrono::milliseconds selftestPause)
    : fs_(std::move(fs)),
      audit_(audit),
      transfer_(rules, refBooks, configuration, settings, audit, *fs_),
      selftestPause_(selftestPause) {}

QJsonObject GlobalSettingsPage::exec(const net_protocol::UserValue& user, const QString& action,
                                     const QJsonObject& data) {
    if (action == QLatin1String("upload")) return Upload(user, data);
    if (action == QLatin1String("download")) return Download(user, data);
    if (action == QLatin1String("selftest")) {
        RegisterAuditEvent::RegEvent(audit_, kEventSelfTestStarted, int(user.id), user.login, "");
        return Selftest(data);
    }
    return UnknownAction(action);
}

QJsonObject GlobalSettingsPage::UnknownAction(const QString& action) const {
    if (action.isEmpty()) return Failure(QStringLiteral("Wrong request. Not exists 'action'."));
    return Failure("Query is wrong: " + action);
}

bool GlobalSettingsPage::TakesLong(const QString& action) const {
    // The check of every audit row, then a pause for the engine.
    return action == QLatin1String("selftest");
}

bool GlobalSettingsPage::ExchangeFile(const net_protocol::UserValue& user, const QString& action,
                                      const QJsonObject& data, QString& path, fs_identity_t& who,
                                      QJsonObject& refusal) {
    if (!role_table::Allows(kPage, action, user.role)) {
        qCWarning(lcServerPages).noquote()
            << "Configuration " + action + " refused to user " + QString::number(user.id);
        refusal = Failure(QStringLiteral("Permission denied"));
        return false;
    }
    if (!data.contains(QLatin1String("file"))) {
        refusal = Failure(QStringLiteral("Query is not contain 'file'"));
        return false;
    }
    path = json_values::ToText(data.value("file"));
    const QString reason = exchange_path::Refusal(path);
    if (!reason.isEmpty()) {
        qCWarning(lcServerPages).noquote() << "Configuration file refused: " + reason;
        refusal = Failure(QStringLiteral("Wrong file path."));
        return false;
    }
    // Root must never open a file for someone it cannot name.
    if (!Peer()) {
        qCWarning(lcServerPages) << "The user at the other end of the connection is unknown";
        refusal = Failure(QStringLiteral("Permission denied"));
        return false;
    }
    who = *Peer();
    return true;
}

QJsonObject GlobalSettingsPage::Upload(const net_protocol::UserValue& user, const QJsonObject& data) {
    QString path;
    fs_identity_t who;
    QJsonObject refusal;
    if (!ExchangeFile(user, QStringLiteral("upload"), data, path, who, refusal)) return refusal;
    QByteArray text;
    QString error;
    if (!transfer_.Export(text, error)) return Failure(error);
    if (!fs_->write_file_as(who, path, text, kExportMode)) return Failure(QStringLiteral("File not written"));
    RegisterAuditEvent::RegEvent(audit_, kEventConfigExported, int(user.id), kSystemName, "");
    return CreateResponse(QJsonObject(), true, QString());
}

QJsonObject GlobalSettingsPage::Download(const net_protocol::UserValue& user, const QJsonObject& data) {
    QString path;
    fs_identity_t who;
    QJsonObject refusal;
    if (!ExchangeFile(user, QStringLiteral("download"), data, path, who, refusal)) return refusal;
    QByteArray text;
    if (!fs_->read_file_as(who, path, ConfigurationTransfer::kMaxFileBytes, text)) {
        return Failure(QStringLiteral("File not read"));
    }
    QString error;
    if (!transfer_.Import(user, text, error)) return Failure(error);
    return CreateResponse(QJsonObject(), true, QString());
}

QJsonObject GlobalSettingsPage::Selftest(const QJsonObject&) {
    // One read transaction: rows the engine adds meanwhile are never taken for corruption. A corrupt
    // journal is recorded there and the engine still asked for its test. The check reads within the
    // read limit on one reader of the pool, so that a journal too large to check in time neither holds
    // the other clients' reads nor keeps the request past its answer.
    if (CheckAuditJournalIntegrity(audit_, AuditStore::CheckLimit::kReadLimit) ==
        JournalIntegrity::kUnreadable) {
        return Failure(QStringLiteral("Internal error."));
    }
    if (!fs_->create_marker(st::Settings::selfTestMarkerPath_, 0644,
                            fs_wrapper_t::MissingDirectory::kCreate)) {
        return Failure(QStringLiteral("File not created"));
    }
    std::this_thread::sleep_for(selftestPause_);
    return CreateResponse(QJsonObject(), true, QString());
}
