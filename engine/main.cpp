// pktwarden: the firewall engine daemon. It passes a fixed row of start-up gates, then stays in
// the packet-log loop for the rest of its life.

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "alert_reader.h"
#include "child_process.h"
#include "crg_check.h"
#include "engine_db.h"
#include "engine_log.h"
#include "event_type.h"
#include "global_settings.h"
#include "instance_lock.h"
#include "integrity_check.h"
#include "ipt_init.h"
#include "journal_writer.h"
#include "nflog_listener.h"
#include "packet_log_callback.h"
#include "register_audit_event.h"
#include "self_test.h"
#include "sigterm_watcher.h"
#include "sqlite_connection.h"
#include "trace_switch.h"

namespace {

constexpr int kDatabaseAttempts = 5;
constexpr auto kDatabaseRetryPause = std::chrono::seconds(2);
constexpr auto kFrozenPause = std::chrono::seconds(30);
constexpr auto kIntegrityFailurePause = std::chrono::seconds(5);
constexpr auto kPauseBeforeRules = std::chrono::seconds(2);
constexpr auto kPauseBeforeSelfTest = std::chrono::seconds(5);
constexpr auto kPauseBeforeStarted = std::chrono::seconds(5);

// The status to end with when the engine must not run, or nullopt when the lock is ours. Without the
// lock there is no telling whether another engine runs, so a lock file that cannot be taken (only root
// can put anything in the lock's folder) ends the start too: as a failure, which the service manager
// reports and retries. The host is closed first: after a boot the kernel holds no rules at all, and no
// engine may run for as long as the lock stays out of reach.
std::optional<int> CheckForAnotherinstance(InstanceLock& lock) {
    switch (lock.Acquire()) {
        case InstanceLock::Result::kAcquired:
            return std::nullopt;
        case InstanceLock::Result::kHeldByAnother:
            EngineLog::Info("Another process exist\n");
            return 0;
        case InstanceLock::Result::kUnavailable:
            break;
    }
    EngineLog::Error("Error open file: %s; not running without the single-instance lock\n",
                     lock.Error().c_str());
    ipt_init::IptInit::GetInstance()->LoadFullBlocking();
    RegisterAuditEvent::RegEvent(kEventServiceStartFailed, kSystemName, kEngineArgument);
    RegisterAuditEvent::Finish();
    return 1;
}

bool TrySetLocale(const char* name) {
    const char* set = setlocale(LC_ALL, name);
    return set && std::strcmp(set, name) == 0;
}

void SetLocale() {
    if (TrySetLocale("ru_RU.utf8")) return;
    EngineLog::Warning("Not exist local: ru_RU.utf8\n");
    if (TrySetLocale("en_US.utf8")) return;
    EngineLog::Warning("Not exist local: en_US.utf8\n");
    setlocale(LC_ALL, "C.utf8");
}

enum class DatabaseGate { kPassed, kCorrupted, kUnavailable };

DatabaseGate PassDatabaseGate() {
    for (int attempt = 0; attempt < kDatabaseAttempts; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(kDatabaseRetryPause);
        sqlite_connection_t connection(st::GlobalSettings::dbFile_);
        if (!connection.IsOpen()) {
            EngineLog::Error("Can't open database: %s\n", connection.Error().c_str());
            continue;
        }
        const std::optional<bool> corrupted = engine_db::HasJournalAuditCorruption(connection.Handle());
        if (!corrupted) continue;
        return *corrupted ? DatabaseGate::kCorrupted : DatabaseGate::kPassed;
    }
    return DatabaseGate::kUnavailable;
}

// The server found a broken audit hash: the engine refuses to work from then on and only waits to be killed.
[[noreturn]] void Freeze() {
    EngineLog::Error("Journal audit integrity is corrupted!\n");
    for (;;) std::this_thread::sleep_for(kFrozenPause);
}

// The installed files no longer match their lists: stop the product rather than run a changed one.
int FailIntegrity() {
    RegisterAuditEvent::RegEvent(kEventIntegrityFailed, kSystemName, "");
    RegisterAuditEvent::RegEvent(kEventServiceStopped, kSystemName, kEngineArgument);
    EngineLog::Error("Integrity test failed!\n");
    std::this_thread::sleep_for(kIntegrityFailurePause);
    child_process_t::Run({"killall", "RequestBroker"});
    child_process_t::Run({"systemctl", "disable", "fw_service"});
    return -1;
}

// The first rule set could not be applied: the host is closed rather than left with whatever the
// kernel holds, the failure recorded, and the engine ends (status 255, which the service manager does
// not restart).
int FailFirstApplication(ipt_init::IptInit& rules, const std::string& failure) {
    rules.LoadFullBlocking();
    RegisterAuditEvent::RegEvent(kEventRulesNotApplied, kSystemName, failure);
    RegisterAuditEvent::RegEvent(kEventServiceStartFailed, kSystemName, kEngineArgument);
    EngineLog::Error("Not init iptables!\n");
    return -1;
}

}  // namespace

int main(int, char**) {
    // Logs go to files under a service manager; keep them in order and whole.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    setvbuf(stderr, nullptr, _IOLBF, 0);

    SigtermWatcher::Start();

    static InstanceLock lock(st::GlobalSettings::lockFile_, InstanceLock::Place::kPrivateFolder);
    if (const std::optional<int> status = CheckForAnotherinstance(lock)) return *status;

    // The integrity library's cipher tables, before any thread checks a file.
    zorv::crg::Initialize();

    SetLocale();
    if (TraceSwitch::Enabled()) {
        EngineLog::Info(
            "%s=1: a diagnostic line for every logged packet and sensor alert, and the statements of "
            "every rule application\n",
            TraceSwitch::kVariable);
    }

    switch (PassDatabaseGate()) {
        case DatabaseGate::kUnavailable:
            EngineLog::Error("Not connected to database!\n");
            return -1;
        case DatabaseGate::kCorrupted:
            Freeze();
        case DatabaseGate::kPassed:
            break;
    }

    // The journal threads: alerts of the sensor, then the writer of everything queued. At the end,
    // what is still queued is written before the engine goes.
    std::thread(traffic_journal::NetSensorDataThread).detach();
    std::thread(traffic_journal::DBWriteEvents).detach();
    SigtermWatcher::AddExitHook([] {
        traffic_journal::Reader().Halt();
        traffic_journal::Writer().Finish();
    });

    // An audit record that meets a busy database waits in the writer: at the end it is written, or
    // logged as lost.
    SigtermWatcher::AddExitHook(RegisterAuditEvent::Finish);
    RegisterAuditEvent::RegEvent(kEventAuditStarted, kSystemName, "");

    // The journal threads run by now: leave without destructors, after the exit hooks.
    if (fw::IntegrityCheck() != 0) SigtermWatcher::ExitNow(FailIntegrity());
    RegisterAuditEvent::RegEvent(kEventIntegrityPassed, kSystemName, "");

    // The packet log listens before the first rule set goes in: what its rules log from their first
    // moment is journaled.
    NflogListener listener(cb, SigtermWatcher::ExitNow);
    const bool listening = listener.SetUp();
    if (listening) listener.StartReceiving();
    std::this_thread::sleep_for(kPauseBeforeRules);

    // The first application of the rule set: the engine does not run without one. The sensor that
    // the engine may start from here on ends with it.
    const std::shared_ptr<ipt_init::IptInit> rules = ipt_init::IptInit::GetInstance();
    SigtermWatcher::AddExitHook([rules] { rules->try_to_turn_off_snort(); });
    std::string failure;
    if (!rules->Init(&failure)) SigtermWatcher::ExitNow(FailFirstApplication(*rules, failure));
    // Nor without its packet log; it ends only now, so that the host is not left open while the
    // service manager starts it again.
    if (!listening) SigtermWatcher::ExitNow(1);
    std::thread(ipt_init::IptInit::UpdateIpTables).detach();

    std::this_thread::sleep_for(kPauseBeforeSelfTest);
    std::thread(fw::SelfTest, [rules] { return rules->RuleSetRefused(); }).detach();
    std::this_thread::sleep_for(kPauseBeforeStarted);
    RegisterAuditEvent::RegEvent(kEventServiceStarted, kSystemName, kEngineArgument);

    listener.Run();
}
