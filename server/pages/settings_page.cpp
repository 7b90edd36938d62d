#include "settings_page.h"

#include <limits>
#include <optional>

#include "exchange_path.h"
#include "fs_wrapper.h"
#include "json_values.h"
#include "net_mode_pace.h"
#include "role_table.h"
#include "server_log.h"
#include "server_register_audit_event.h"
#include "settings_store.h"

namespace {

const QString kInternalError = QStringLiteral("Internal error.");
const QString kWrongParams = QStringLiteral("Wrong json params.");
const QString kTooOften = QStringLiteral("Network mode changed too often, try again in a few seconds.");

QJsonObject Failure(const QString& error) {
    return RequestBroker::CreateResponse(QJsonObject(), false, error);
}

// The main settings as the console names them, in the order "main_set" checks them, with the values
// their readers can use: the engine takes a self-test period below a day as a day, the journal cleaner
// reads 0 as "no limit" or "none", and the three switches are on or off.
struct main_key_t {
    const char* json;
    int MainSettings::*field;  // nullptr: the antivirus watch, a setting of its own
    int lowest;
    int highest;
};

constexpr int kIntMax = std::numeric_limits<int>::max();

const main_key_t kMainKeys[] = {
    {"selftest_period", &MainSettings::selftest_period, 0, kIntMax},
    {"journal_aud_size", &MainSettings::size_journal_aud, 0, kIntMax},
    {"journal_event_agg", &MainSettings::journal_event_agg, 0, kIntMax},
    {"journal_event_size", &MainSettings::journal_event_size, 0, kIntMax},
    {"aud_sec_live", &MainSettings::aud_sec_live, 0, kIntMax},
    {"journal_traffic_size", &MainSettings::journal_traffic_size, 0, kIntMax},
    {"journal_traffic_del_size", &MainSettings::journal_traffic_del_size, 0, kIntMax},
    {"sec_live_traf", &MainSettings::sec_live_traf, 0, kIntMax},
    {"kesl_watch", nullptr, 0, 1},
    {"register_successful_selftests", &MainSettings::register_successful_selftests, 0, 1},
    {"ravlo_watch", &MainSettings::ravlo_watch, 0, 1},
};

const char* const kServerKeys[] = {"address", "period", "local_priority"};

// The server settings as stored: the address as sent, the numbers as their decimal text. The period
// comes as text (below 1: the central file is never read); the priority, which is only stored, as
// text or as the number that the console sends.
bool ReadServerSettings(const QJsonObject& data, QString& address, QString& period, QString& priority) {
    const QJsonValue sentAddress = data.value("address");
    const std::optional<int> sentPeriod = json_values::StrictIntText(data.value("period"));
    std::optional<int> sentPriority = json_values::StrictIntText(data.value("local_priority"));
    if (!sentPriority) sentPriority = json_values::StrictInt(data.value("local_priority"));
    if (!sentAddress.isString() || !sentPeriod || *sentPeriod < 0 || !sentPriority) return false;
    address = sentAddress.toString();
    period = QString::number(*sentPeriod);
    priority = QString::number(*sentPriority);
    return true;
}

}  // namespace

SettingsPage::SettingsPage(std::shared_ptr<fs_wrapper_t> fs, SettingsStore& settings, AuditStore& audit,
                           NetModePace& pace)
    : fs_(std::move(fs)), settings_(settings), audit_(audit), pace_(pace) {}

QJsonObject SettingsPage::exec(const net_protocol::UserValue& user, const QString& action,
                               const QJsonObject& data) {
    if (action == QLatin1String("server_get")) return GetServerSettings();
    if (action == QLatin1String("main_get")) return GetMainSettings();
    if (action == QLatin1String("get_net_mode")) return GetNetMode();
    if (action == QLatin1String("set_net_mode")) return SetNetMode(user, data);
    const bool serverSet = action == QLatin1String("server_set");
    if (!serverSet && action != QLatin1String("main_set")) return UnknownAction(action);
    if (!role_table::Allows(QStringLiteral("settings"), action, user.role)) {
        return RefuseChange(user, QStringLiteral("Permission denied."));
    }
    return serverSet ? ChangeServerSettings(user, data) : SetMainSettings(user, data);
}

QJsonObject SettingsPage::UnknownAction(const QString& action) const {
    if (action.isEmpty()) return Failure(QStringLiteral("Wrong request. Not exists 'action'."));
    return Failure(QStringLiteral("Wrong request. Action value not found."));
}

QJsonObject SettingsPage::RefuseChange(const net_protocol::UserValue& user, const QString& error) {
    RegisterAuditEvent::RegEvent(audit_, kEventSettingsChangeFailed, int(user.id), kSystemName, "");
    return Failure(error);
}

QJsonObject SettingsPage::GetServerSettings() {
    SettingsServerLoad settings;
    if (!settings_.GetServerLoadSettings(settings)) return Failure(kInternalError);
    return CreateResponse({{"address", settings.server_address},
                           {"period", settings.server_period},
                           {"local_priority", settings.server_local_priority},
                           {"lastLoad", settings.server_last_request}},
                          true, QString());
}

QJsonObject SettingsPage::ChangeServerSettings(const net_protocol::UserValue& user, const QJsonObject& data) {
    for (const char* key : kServerKeys) {
        if (!data.contains(QLatin1String(key))) return RefuseChange(user, kWrongParams);
    }
    // Nothing is stored that would read back as something else: a period of 900 sent as a number,
    // stored as the empty text, would turn the central file off.
    QString address, period, priority;
    if (!ReadServerSettings(data, address, period, priority)) {
        qCDebug(lcServerPages) << "Server settings refused:" << data;
        return RefuseChange(user, kWrongParams);
    }
    // The updater imports the file as root, and the file replaces every rule: a file that another user
    // can write, or put at that path, would hand them the firewall.
    if (!address.isEmpty()) {
        QString refusal = exchange_path::Refusal(address);
        if (!refusal.isEmpty() || !fs_->is_root_place(address, refusal)) {
            qCWarning(lcServerPages).noquote() << "Central settings file " + address + " refused: " + refusal;
            return RefuseChange(user, kWrongParams);
        }
    }
    if (!settings_.UpdateServerSettings(address, period, priority)) return RefuseChange(user, kInternalError);
    RegisterAuditEvent::RegEvent(audit_, kEventSettingsChanged, int(user.id), kSystemName, "");
    return GetServerSettings();
}

QJsonObject SettingsPage::GetMainSettings() {
    MainSettings settings;
    bool antivirusWatch = false;
    if (!settings_.GetMainSettings(settings) || !settings_.GetStatusAntivirusWatch(antivirusWatch)) {
        return Failure(kInternalError);
    }
    QJsonObject answer;
    for (const main_key_t& key : kMainKeys) {
        answer.insert(QLatin1String(key.json), key.field ? settings.*key.field : int(antivirusWatch));
    }
    return CreateResponse(answer, true, QString());
}

QJsonObject SettingsPage::SetMainSettings(const net_protocol::UserValue& user, const QJsonObject& data) {
    for (const main_key_t& key : kMainKeys) {
        if (!data.contains(QLatin1String(key.json))) return RefuseChange(user, kWrongParams);
    }
    MainSettings settings;
    bool antivirusWatch = false;
    for (const main_key_t& key : kMainKeys) {
        const std::optional<int> sent = json_values::StrictInt(data.value(QLatin1String(key.json)));
        if (!sent || *sent < key.lowest || *sent > key.highest) {
            qCDebug(lcServerPages) << "Main setting refused:" << key.json
                                   << data.value(QLatin1String(key.json));
            return RefuseChange(user, kWrongParams);
        }
        const int value = *sent;
        if (key.field) {
            settings.*key.field = value;
        } else {
            antivirusWatch = value != 0;
        }
    }
    if (!settings_.SetMainSettings(settings)) return RefuseChange(user, kInternalError);
    RegisterAuditEvent::RegEvent(audit_, kEventSettingsChanged, int(user.id), kSystemName, "");
    if (!settings_.SetStatusAntivirusWatch(antivirusWatch)) return Failure(kInternalError);
    return GetMainSettings();
}

QJsonObject SettingsPage::GetNetMode() {
    NetModeType mode = kNetModePublic;
    if (!settings_.GetNetMode(mode)) return Failure(kInternalError);
    return CreateResponse({{"net_mode", int(mode)}}, true, QString());
}

QJsonObject SettingsPage::SetNetMode(const net_protocol::UserValue& user, const QJsonObject& data) {
    // Only a mode the engine knows: anything else would be stored and then enforced as some guess.
    const std::optional<int> requested = json_values::StrictInt(data.value("net_mode"));
    if (!requested || !IsValidNetMode(*requested)) {
        qCDebug(lcServerPages) << "Network mode refused:" << data.value("net_mode");
        return Failure(kWrongParams);
    }
    const NetModeType mode = NetModeType(*requested);
    NetModeType current = kNetModePublic;
    if (!settings_.GetNetMode(current)) return Failure(kInternalError);
    if (mode == current) return CreateResponse(QJsonObject(), true, QString());
    if (!pace_.Admit(PeerAccount())) return Failure(kTooOften);
    if (!settings_.SetNetMode(mode)) return Failure(kInternalError);
    if (mode != kNetModeFullBlock && settings_.IsBlockedByKesl()) {
        // The user's choice stands; the mode remembered by the block is dropped with it.
        NetModeType remembered = kNetModePublic;
        if (settings_.ResetBlockedByKesl(remembered)) {
            RegisterAuditEvent::RegEvent(audit_, kEventBlockTrafficDisabled, int(user.id), kSystemName, "");
        }
    }
    RegisterAuditEvent::RegEvent(audit_, kEventNetModeChanged, int(user.id), kSystemName,
                                 SettingsStore::NetModeTypeToString(mode));
    return CreateResponse(QJsonObject(), true, QString());
}
