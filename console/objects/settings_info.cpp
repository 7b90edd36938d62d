/*
 * Turns the screens' settings calls into requests to the server's "settings", "rules" and
 * "global_settings" pages, and turns the answers back into getters and ...Done signals. Every
 * request goes through Ask, which hands it to PendingRequests and records the answer's error text
 * in lastError before calling either the accepted-answer callback or `done`. Refuse does the same
 * for checks that fail before anything is sent. A successful store is followed by a fresh read, so
 * a set...Done signal comes only once the getters hold the server's values again, or with the
 * read's own failure. Values cross as seconds and are shown as days and minutes through
 * time_units.
 */
#include "settings_info.h"

#include <optional>

#include "console_log.h"
#include "local_file_path.h"
#include "pending_requests.h"
#include "server_call.h"
#include "time_units.h"

namespace {

const QString kSettings = QStringLiteral("settings");
// Network modes run from 0 to 4 inclusive; the same bounds check the server's answer in getNetMode
// and the screen's value in setNetMode.
constexpr int kLowestMode = 0;
constexpr int kHighestMode = 4;

// Names the server's key, not the screen's argument: OutOfRange("period") gives "Value out of
// range: period".
QString OutOfRange(const char* key) {
    return QStringLiteral("Value out of range: ") + QLatin1String(key);
}

}  // namespace

// requests_ is a child of this object and goes with it. Both first reads are posted without
// `done`, so a failure there only reaches lastError.
SettingsInfo::SettingsInfo(QObject* parent) : QObject(parent), requests_(new PendingRequests(this)) {
    connect(requests_, &PendingRequests::busyChanged, this, &SettingsInfo::busyChanged);
    ReadMainSettings();
    ReadServerSettings();
}

bool SettingsInfo::busy() const {
    return requests_->Busy();
}

// Every outcome passes through SetLastError first, so lastError is current before `accepted` or
// `done` runs and before any signal they emit.
void SettingsInfo::Ask(const char* operation, const QString& page, const QString& action,
                       const QJsonObject& data, const done_t& done,
                       const std::function<void(const QJsonObject&)>& accepted) {
    requests_->Post(operation, page, action, data, [this, done, accepted](const server_answer_t& result) {
        // Also runs on success, so a success carrying an empty text clears an earlier failure.
        SetLastError(result.error);
        if (result.Done()) {
            accepted(result.answer);
        } else if (done) {
            done(result.error);
        }
    });
}

// For failures found before sending: logs, records and reports, in that order. A null `done` is
// allowed, as saveBackup passes.
void SettingsInfo::Refuse(const QString& error, const done_t& done) {
    qCWarning(lcConsoleObjects).noquote() << "Error: " + error;
    SetLastError(error);
    if (done) done(error);
}

void SettingsInfo::SetLastError(const QString& error) {
    // Notifies only on change, so the same refusal twice in a row emits lastErrorChanged once.
    if (error == lastError_) return;
    lastError_ = error;
    emit lastErrorChanged();
}

void SettingsInfo::ReadMainSettings(const done_t& done) {
    Ask("main_get", kSettings, QStringLiteral("main_get"), QJsonObject(), done,
        [this, done](const QJsonObject& answer) {
            // A missing key or a non-number reads as 0.
            const auto number = [&answer](const char* key) {
                return answer.value(QLatin1String(key)).toInt();
            };
            // Truncated to whole units: 172800 seconds give 2 days, and 90 seconds of aud_sec_live
            // give 1 minute, so the leftover 30 seconds are lost on the next store.
            selftestPeriod_ = time_units::SecondsToDays(number("selftest_period"));
            journalAudSize_ = number("journal_aud_size");
            journalEventAgg_ = number("journal_event_agg");
            journalEventSize_ = number("journal_event_size");
            audLiveMinutes_ = time_units::SecondsToMinutes(number("aud_sec_live"));
            journalTrafSize_ = number("journal_traffic_size");
            journalTrafDelSize_ = number("journal_traffic_del_size");
            trafLiveMinutes_ = time_units::SecondsToMinutes(number("sec_live_traf"));
            // Any non-zero number counts as set.
            keslWatch_ = number("kesl_watch") != 0;
            ravloWatch_ = number("ravlo_watch") != 0;
            registerSuccessfulSelftests_ = number("register_successful_selftests") != 0;
            // Emitted before `done`, so a handler of the ...Done signal already sees the new
            // getters.
            emit settingsRead();
            if (done) done(QString());
        });
}

void SettingsInfo::ReadServerSettings(const done_t& done) {
    Ask("server_get", kSettings, QStringLiteral("server_get"), QJsonObject(), done,
        [this, done](const QJsonObject& answer) {
            server_.address = answer.value("address").toString();
            // For example, 300 seconds are shown as 5 minutes.
            server_.period = time_units::SecondsToMinutes(answer.value("period").toInt());
            server_.localPriority = answer.value("local_priority").toInt();
            emit settingsRead();
            if (done) done(QString());
        });
}

bool SettingsInfo::saveBackup(const QString& filePath) {
    Q_UNUSED(filePath);
    // No request is made; only the log and lastError see this.
    Refuse(QStringLiteral("The server keeps no backups"), nullptr);
    return false;
}

void SettingsInfo::setServerSettings(const QString& address, int period) {
    const done_t done = [this](const QString& error) { emit setServerSettingsDone(error); };
    // 5 minutes become 300 and are sent as "300". -1, or anything above 35791394 minutes, comes
    // back empty and is refused.
    const std::optional<int> seconds = time_units::MinutesToSeconds(period);
    if (!seconds) return Refuse(OutOfRange("period"), done);
    // The server reads all three as texts.
    const QJsonObject data{
        {"address", address}, {"period", QString::number(*seconds)}, {"local_priority", QStringLiteral("0")}};
    // setServerSettingsDone comes from the re-read, not from the store itself: empty once the new
    // values are read, or the re-read's failure.
    Ask("server_set", kSettings, QStringLiteral("server_set"), data, done,
        [this, done](const QJsonObject&) { ReadServerSettings(done); });
}

void SettingsInfo::setMainSettings(int selftestPeriod, int journalAudSize, int journalEventSize,
                                   int aud_sec_live, int journalTrafSize, int journalTrafDel,
                                   int journalTrafLiveSec, bool keslWatch, bool ravloWatch,
                                   bool register_successful_selftests) {
    const done_t done = [this](const QString& error) { emit setMainSettingsDone(error); };
    // All three are converted before any check. The checks run in this order, so only the first
    // bad value is named, and nothing is sent. Days above 24855 do not fit: 24856 × 86400 is
    // 2147558400.
    const std::optional<int> selftestSeconds = time_units::DaysToSeconds(selftestPeriod);
    const std::optional<int> audSeconds = time_units::MinutesToSeconds(aud_sec_live);
    const std::optional<int> trafSeconds = time_units::MinutesToSeconds(journalTrafLiveSec);
    if (!selftestSeconds) return Refuse(OutOfRange("selftest_period"), done);
    if (!audSeconds) return Refuse(OutOfRange("aud_sec_live"), done);
    if (!trafSeconds) return Refuse(OutOfRange("sec_live_traf"), done);
    // journal_event_agg always goes as 0, whatever getJournalEventAgg showed; the flags go as 1 or
    // 0.
    const QJsonObject data{{"selftest_period", *selftestSeconds},
                           {"journal_aud_size", journalAudSize},
                           {"journal_event_agg", 0},
                           {"journal_event_size", journalEventSize},
                           {"aud_sec_live", *audSeconds},
                           {"journal_traffic_size", journalTrafSize},
                           {"journal_traffic_del_size", journalTrafDel},
                           {"sec_live_traf", *trafSeconds},
                           {"kesl_watch", keslWatch ? 1 : 0},
                           {"ravlo_watch", ravloWatch ? 1 : 0},
                           {"register_successful_selftests", register_successful_selftests ? 1 : 0}};
    Ask("main_set", kSettings, QStringLiteral("main_set"), data, done,
        [this, done](const QJsonObject&) { ReadMainSettings(done); });
}

void SettingsInfo::getNetMode() {
    // Drops the error text, so every failure, whether sent or found locally, reaches the screen as
    // -1.
    const auto done = [this](const QString&) { emit getNetModeDone(-1); };
    Ask("get_net_mode", kSettings, QStringLiteral("get_net_mode"), QJsonObject(), done,
        [this, done](const QJsonObject& answer) {
            const QJsonValue value = answer.value("net_mode");
            const int mode = value.toInt(-1);
            // Only a JSON number that is whole and within 0–4 passes: 3 passes, while 2.5, "2" as
            // a string, a missing key or 7 are refused.
            if (!value.isDouble() || value.toDouble() != mode || mode < kLowestMode || mode > kHighestMode) {
                // Refuse logs and records the text; `done` then emits -1.
                Refuse(QString::fromLatin1(server_call::kUnreadableAnswer), done);
                return;
            }
            emit getNetModeDone(mode);
        });
}

void SettingsInfo::setNetMode(int mode) {
    const done_t done = [this](const QString& error) { emit setNetModeDone(error); };
    // Checked before sending, so a mode outside 0–4 never reaches the server.
    if (mode < kLowestMode || mode > kHighestMode)
        return Refuse(QStringLiteral("Wrong network mode: ") + QString::number(mode), done);
    // The same `done` is handed to the second request, so a failure of the "apply" step reaches
    // setNetModeDone with that step's text, and success is reported only after both steps.
    Ask("set_net_mode", kSettings, QStringLiteral("set_net_mode"), {{"net_mode", mode}}, done,
        [this, done](const QJsonObject&) {
            // The server stores the mode only; the engine loads its rules when they are applied.
            Ask("applyRules", QStringLiteral("rules"), QStringLiteral("apply"), QJsonObject(), done,
                [done](const QJsonObject&) { done(QString()); });
        });
}

QString SettingsInfo::localFilePath(const QUrl& url) const {
    return local_file_path::FromUrl(url);
}

void SettingsInfo::uploadGlobalSettings(const QString& filePath) {
    const done_t done = [this](const QString& error) { emit uploadGlobalSettingsDone(error); };
    // The path is sent as given under "file"; the answer's content is not used, only whether the
    // server accepted it.
    Ask("upload", QStringLiteral("global_settings"), QStringLiteral("upload"), {{"file", filePath}}, done,
        [done](const QJsonObject&) { done(QString()); });
}

void SettingsInfo::downloadGlobalSettings(const QString& filePath) {
    const done_t done = [this](const QString& error) { emit downloadGlobalSettingsDone(error); };
    Ask("download", QStringLiteral("global_settings"), QStringLiteral("download"), {{"file", filePath}}, done,
        [done](const QJsonObject&) { done(QString()); });
}
