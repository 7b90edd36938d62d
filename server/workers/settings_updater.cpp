#include "settings_updater.h"

#include <QCryptographicHash>

#include "fs_wrapper.h"
#include "journal_time.h"
#include "meeting_points.h"
#include "server_log.h"
#include "settings_store.h"

namespace {

// Every user's console reads it; none may change it.
constexpr mode_t kConsoleMarkerMode = 0644;

}  // namespace

const QString SettingsUpdater::consoleMarker =
    QLatin1String(meeting_points::kSocketFolder) + '/' + QLatin1String(meeting_points::kConsoleMarkerName);

SettingsUpdater::SettingsUpdater(SettingsStore& settings, RuleStore& rules, RefBookStore& refBooks,
                                 ConfigurationStore& configuration, AuditStore& audit,
                                 std::shared_ptr<fs_wrapper_t> fs, std::chrono::milliseconds period)
    : PeriodicWorker("Settings updater", period),
      settings_(settings),
      fs_(std::move(fs)),
      transfer_(rules, refBooks, configuration, settings, audit, *fs_) {}

bool SettingsUpdater::IsCheckDue(const SettingsServerLoad& settings, const QDateTime& now) {
    if (settings.server_period < 1) return false;
    const QDateTime last = ParseJournalTime(settings.server_last_request);
    // A last check that cannot be read, or that lies ahead because the clock was set back, would
    // otherwise stop the checks for good or for as long as the clock was moved.
    if (!last.isValid() || last > now) return true;
    return last.secsTo(now) > settings.server_period;
}

QString SettingsUpdater::fileChecksum(const QByteArray& content) {
    return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex().toUpper());
}

void SettingsUpdater::Pass() {
    SettingsServerLoad settings;
    if (!settings_.GetServerLoadSettings(settings)) {
        qCWarning(lcServerWorkers) << "Not getting server settings";
        return;
    }
    if (!IsCheckDue(settings, QDateTime::currentDateTime())) return;
    const bool imported = CheckFile(settings);
    settings_.UpdateLastServerSettingsCheck();
    if (imported) RaiseConsoleMarker();
}

bool SettingsUpdater::CheckFile(const SettingsServerLoad& settings) {
    const QString& path = settings.server_address;
    const QString stamp = fs_->stamp(path);
    if (stamp.isEmpty()) {
        // The same file, when it comes back, is imported again.
        settings_.UpdateFileSettingsHash(QString());
        refused_.clear();
        return false;
    }
    // One read for the hash and the import, so that both see the same content. The file is read as root
    // and replaces every rule: only one that no other user can have written is read at all. Anything else
    // counts as an unreadable file.
    QByteArray content;
    QString refusal;
    const bool read = fs_->read_root_file(path, ConfigurationTransfer::kMaxFileBytes, content, refusal);
    if (read) {
        refused_.clear();
    } else if (stamp + '\n' + refusal != refused_) {
        // Said once for each version of the file, not at every check.
        refused_ = stamp + '\n' + refusal;
        qCWarning(lcServerWorkers).noquote() << "Configuration not imported from " + path + ": " + refusal;
    }
    const QString hash = read ? fileChecksum(content) : QString();
    if (hash == settings.settings_file_hash) return false;
    bool imported = false;
    if (read) {
        // As the system: the default user record. The import waits for one the console may be running.
        QString error;
        imported = transfer_.Import(net_protocol::UserValue(), content, error);
        if (!imported)
            qCWarning(lcServerWorkers).noquote() << "Configuration not imported from " + path + ": " + error;
    }
    // Whatever the import answered: the same content is not tried again until it changes.
    settings_.UpdateFileSettingsHash(hash);
    return imported;
}

void SettingsUpdater::RaiseConsoleMarker() {
    // In the socket's folder, which the server made before this worker started: only root can put anything
    // there, and every user's console can read it.
    fs_->replace_marker(consoleMarker, kConsoleMarkerMode);
}
