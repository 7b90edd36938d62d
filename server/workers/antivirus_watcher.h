#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <memory>

#include "net_mode_type.h"
#include "periodic_worker.h"

class AuditStore;
class SettingsStore;
class fs_wrapper_t;
class process_wrapper_t;

// Couples the firewall to the antivirus product: while the watch is on and the antivirus daemon is not
// running, or its latest threat is newer than the last lifting of a block, all traffic is blocked
// (network mode 4) and the mode in force before is remembered; once the daemon runs without a newer
// threat, or the watch is switched off, the remembered mode comes back. It ticks at start and then every
// five seconds, with wrappers of its own (not those the page handlers share). Whatever it cannot read
// leaves the state as it is until a later tick can.
class AntivirusWatcher : public PeriodicWorker {
    Q_OBJECT
  public:
    static constexpr std::chrono::milliseconds kPeriod = std::chrono::seconds(5);
    static const QString keslPathPid;
    static const QString keslName;
    // The last line of the event listing at most three lines after its last threat detection.
    static const QByteArray keslEventCommand;

    // The watch, the mode, the block and its last lifting are kept in `settings`, and the changes are
    // audited through `audit`.
    AntivirusWatcher(std::shared_ptr<process_wrapper_t> process, std::shared_ptr<fs_wrapper_t> fs,
                     SettingsStore& settings, AuditStore& audit, std::chrono::milliseconds period = kPeriod);

    // Whether the antivirus daemon runs: its pid file names a process called "kesl".
    bool CheckKasperProcess();

  protected:
    // One tick: the decision and, when it changes the state, its consequence.
    void Pass() override;

  private:
    void tick();
    void DisableTraffic();
    void EnableTraffic();
    // Stores the mode, asks the engine to apply it and records the change; false when it is not stored.
    bool SwitchMode(NetModeType mode);
    void initiateRulesApply();
    // Logs a reason for leaving things as they are once, not on every tick while it lasts.
    void Report(const QString& reason);

    std::shared_ptr<process_wrapper_t> process_;
    std::shared_ptr<fs_wrapper_t> fs_;
    SettingsStore& settings_;
    AuditStore& audit_;
    // The switch to full blocking failed after the block was recorded: retried while the block holds.
    bool blockSwitchOwed_ = false;
    // The engine was not told of a changed mode: retried on every tick.
    bool rulesApplyOwed_ = false;
    QString lastReport_;
    bool reportedThisTick_ = false;
};
