/*
 * Decides on each tick whether traffic is blocked on account of the antivirus daemon, and keeps
 * the block in the settings store. Pass clears the per-tick report flag, retries an owed rules
 * marker and runs tick. tick walks through the watch setting, the daemon check, the last threat
 * line and the last lifting time, and ends in DisableTraffic, in EnableTraffic, or in a Report
 * that leaves the state alone. DisableTraffic records the mode in force before the block and
 * EnableTraffic gets it back; both change modes through SwitchMode, which stores the mode, writes
 * the rules marker and audits the change. Two flags carry failures over to later ticks.
 */
#include "antivirus_watcher.h"

#include <QRegularExpression>
#include <QStringList>

#include "fs_wrapper.h"
#include "journal_time.h"
#include "kesl_event.h"
#include "process_wrapper.h"
#include "server_log.h"
#include "server_register_audit_event.h"
#include "settings_store.h"
#include "st_settings.h"

namespace {

// A pid file holds one number; a status file a few dozen short lines.
constexpr qint64 kMaxPidFileBytes = 64;
constexpr qint64 kMaxStatusFileBytes = 64 * 1024;
constexpr mode_t kMarkerMode = 0644;

// Every event is registered as the system user.
void RegEvent(AuditStore& audit, EventType type, const QString& argument = QString()) {
    RegisterAuditEvent::RegEvent(audit, type, kSystemUserId, kSystemName, argument);
}

}  // namespace

const QString AntivirusWatcher::keslPathPid = QStringLiteral("/var/run/kesl.pid");
const QString AntivirusWatcher::keslName = QStringLiteral("kesl");
const QByteArray AntivirusWatcher::keslEventCommand =
    "/opt/kaspersky/kesl/bin/kesl-control -E | grep -A3 ThreatDetected | tail -n1";

AntivirusWatcher::AntivirusWatcher(std::shared_ptr<process_wrapper_t> process,
                                   std::shared_ptr<fs_wrapper_t> fs, SettingsStore& settings,
                                   AuditStore& audit, std::chrono::milliseconds period)
    : PeriodicWorker("kesl watcher", period),
      process_(std::move(process)),
      fs_(std::move(fs)),
      settings_(settings),
      audit_(audit) {}

void AntivirusWatcher::Pass() {
    reportedThisTick_ = false;
    // Retried before tick, which may write the marker again when it switches mode.
    if (rulesApplyOwed_) initiateRulesApply();
    tick();
    // A tick with no Report forgets the last reason, so the same reason is logged again if it
    // comes back later.
    if (!reportedThisTick_) lastReport_.clear();
}

void AntivirusWatcher::tick() {
    bool watch = false;
    if (!settings_.GetStatusAntivirusWatch(watch)) {
        Report(QStringLiteral("Antivirus watch setting not readable, the block state is kept"));
        return;
    }
    if (!watch) {
        EnableTraffic();
        return;
    }
    if (!CheckKasperProcess()) {
        DisableTraffic();
        return;
    }
    QString line;
    // An empty output parses as kNoThreat and lifts the block.
    if (!process_->try_execute(keslEventCommand, line)) {
        Report(QStringLiteral("Antivirus events not read, the block state is kept"));
        return;
    }
    const kesl_event_t event = kesl_event_t::Parse(line);
    switch (event.kind) {
        case kesl_event_t::Kind::kNoThreat:
            EnableTraffic();
            return;
        case kesl_event_t::Kind::kOther:
            Report("Last kesl: " + line);
            return;
        case kesl_event_t::Kind::kUnreadableDate:
            Report("Last kesl threat date not readable, the block state is kept: " + line);
            return;
        case kesl_event_t::Kind::kThreat:
            break;
    }
    QString lifted;
    if (!settings_.GetUnblockTrafficLastTime(lifted)) {
        Report(QStringLiteral("Last lifting of the block not readable, the block state is kept"));
        return;
    }
    // No recorded lifting time: any threat blocks.
    if (lifted.isEmpty()) {
        DisableTraffic();
        return;
    }
    const QDateTime liftedAt = ParseJournalTime(lifted);
    if (!liftedAt.isValid()) {
        Report("Last lifting of the block not readable, the block state is kept: " + lifted);
        return;
    }
    // A threat in the same second as the lifting counts as newer and blocks; a threat one second
    // before the lifting keeps traffic open.
    if (event.date < liftedAt) {
        EnableTraffic();
    } else {
        DisableTraffic();
    }
}

bool AntivirusWatcher::CheckKasperProcess() {
    // A missing pid file is the daemon's normal way of not running: no log line for it.
    if (!fs_->is_exists(keslPathPid)) return false;
    QByteArray pidText;
    if (!fs_->read_file(keslPathPid, kMaxPidFileBytes, pidText)) return false;
    bool isNumber = false;
    // toUInt refuses signs, inner blanks and non-digits; a pid of 0 is refused as well.
    const uint pid = QString::fromLatin1(pidText).trimmed().toUInt(&isNumber, 10);
    if (!isNumber || pid == 0) {
        Report("Not valid kesl pid: " + QString::fromLatin1(pidText).trimmed());
        return false;
    }
    const QString statusPath = "/proc/" + QString::number(pid) + "/status";
    if (!fs_->is_exists(statusPath)) return false;
    QByteArray status;
    if (!fs_->read_file(statusPath, kMaxStatusFileBytes, status)) return false;
    // Only the first line of the status file is checked; a name containing a blank splits into
    // more than two parts and is refused.
    const QString line = QString::fromUtf8(status).section('\n', 0, 0);
    static const QRegularExpression kBlanks(QStringLiteral("\\s+"));
    const QStringList parts = line.split(kBlanks, Qt::SkipEmptyParts);
    if (parts.size() != 2 || parts[0] != QLatin1String("Name:")) {
        Report("Not valid record name proc: " + line);
        return false;
    }
    if (parts[1] != keslName) {
        Report("Name kaspersky is not valid: " + parts[1]);
        return false;
    }
    return true;
}

void AntivirusWatcher::DisableTraffic() {
    bool blocked = false;
    if (!settings_.GetBlockedByKesl(blocked)) {
        Report(QStringLiteral("Block state not readable, not blocking yet"));
        return;
    }
    if (blocked) {
        // Already blocked: only a switch to full blocking that failed earlier is retried.
        if (blockSwitchOwed_ && SwitchMode(kNetModeFullBlock)) blockSwitchOwed_ = false;
        return;
    }
    // A mode that cannot be read must not be remembered as a guess and restored later.
    NetModeType mode = kNetModeFullBlock;
    // Read before the block is recorded, because SetBlockedByKesl stores this mode as the one to
    // come back to.
    if (!settings_.GetNetMode(mode) || !IsValidNetMode(mode)) {
        Report(QStringLiteral("Network mode not readable, not blocking yet"));
        return;
    }
    if (!settings_.SetBlockedByKesl(mode)) {
        Report(QStringLiteral("Block not recorded, not blocking yet"));
        return;
    }
    RegEvent(audit_, kEventBlockTrafficEnabled);
    // A mode that is already full blocking needs no switch; a failed switch is retried by later
    // calls while the block holds.
    blockSwitchOwed_ = mode != kNetModeFullBlock && !SwitchMode(kNetModeFullBlock);
}

void AntivirusWatcher::EnableTraffic() {
    // Cleared before anything else, even if lifting fails below: an owed switch to full blocking
    // no longer applies.
    blockSwitchOwed_ = false;
    bool blocked = false;
    if (!settings_.GetBlockedByKesl(blocked)) {
        Report(QStringLiteral("Block state not readable, the block is kept"));
        return;
    }
    if (!blocked) return;
    NetModeType restored = kNetModeFullBlock;
    // Hands back the mode that was stored when the block was recorded.
    if (!settings_.ResetBlockedByKesl(restored)) {
        Report(QStringLiteral("Block not lifted, it is kept"));
        return;
    }
    RegEvent(audit_, kEventBlockTrafficDisabled);
    // A failed restore is only logged and is not retried, because the block is already lifted in
    // the settings.
    if (restored != kNetModeFullBlock && !SwitchMode(restored)) {
        qCWarning(lcServerWorkers).noquote() << "Network mode " +
                                                    SettingsStore::NetModeTypeToString(restored) +
                                                    " not restored: traffic stays fully blocked";
    }
}

bool AntivirusWatcher::SwitchMode(NetModeType mode) {
    if (!settings_.SetNetMode(mode)) return false;
    initiateRulesApply();
    RegEvent(audit_, kEventNetModeChanged, SettingsStore::NetModeTypeToString(mode));
    return true;
}

void AntivirusWatcher::initiateRulesApply() {
    // True exactly when the marker cannot be made, so Pass tries again on the next tick; a missing
    // directory is created.
    rulesApplyOwed_ = !fs_->create_marker(st::Settings::rulesMarkerPath_, kMarkerMode,
                                          fs_wrapper_t::MissingDirectory::kCreate);
    if (rulesApplyOwed_) Report(QStringLiteral("File not created"));
}

void AntivirusWatcher::Report(const QString& reason) {
    reportedThisTick_ = true;
    // A repeat of the last reason is not logged; a different reason replaces it.
    if (reason == lastReport_) return;
    lastReport_ = reason;
    qCWarning(lcServerWorkers).noquote() << reason;
}
