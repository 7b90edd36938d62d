/*
 * Applies the rule set of the network mode stored in the database, and keeps the sensor's
 * configuration, rules and process in step with it. Init and PollOnce both go through TryInit,
 * which turns a thrown exception into a failure. InitRuleSet reads the settings and flushes the
 * tables in mode 3; otherwise Apply compiles the rule set, loads it through loader_, then writes
 * the sensor's files and refreshes the sensor. PollOnce is driven by the rules marker and paces
 * failed requests with retry_. It uses failedRuleData_ and refused_ to decide when a retry may
 * skip its pause and which audit events are recorded. RunPoller repeats PollOnce until the
 * destructor clears working_.
 */
#include "ipt_init.h"

#include <exception>
#include <thread>

#include "agent_config.h"
#include "engine_db.h"
#include "engine_log.h"
#include "exclusive_file.h"
#include "marker_file.h"
#include "register_audit_event.h"
#include "rule_set_compiler.h"
#include "small_file.h"
#include "sqlite_connection.h"

namespace ipt_init {
namespace {
// The sensor configuration is read whole into memory, so reads stop at 1 MiB.
constexpr size_t kMaxSensorConfigBytes = 1 << 20;
constexpr mode_t kSensorRulesMode = 0644;
}  // namespace

// Filled on the first GetInstance call and kept for the rest of the process.
std::shared_ptr<IptInit> IptInit::instance_;

// loader_ and retry_ are built from settings_ and run_, which are declared before them and so
// already hold the moved values.
IptInit::IptInit(Settings settings, RuleCompiler compiler, CommandRunner run)
    : settings_(std::move(settings)),
      compiler_(std::move(compiler)),
      run_(std::move(run)),
      loader_(settings_.kernel, run_),
      retry_(settings_.retryFirstPause, settings_.retryLongestPause) {}

// Clearing working_ makes RunPoller leave its loop after its current sleep.
IptInit::~IptInit() {
    working_ = false;
    try_to_turn_off_snort();
}

// The reason is logged here for the start-up path; PollOnce logs failures itself, through its own
// pacing.
bool IptInit::Init(std::string* failure) {
    Failure why;
    if (TryInit(&why)) return true;
    EngineLog::Error("%s\n", why.reason.c_str());
    if (failure) *failure = why.reason;
    return false;
}

bool IptInit::LoadFullBlocking() {
    const CompiledRuleSet blocking = rule_tools::FullBlockingRuleSet();
    std::string failure;
    if (loader_.LoadEach(blocking.ipv4Restore, blocking.ipv6Restore, &failure)) {
        EngineLog::Info(
            "Full blocking loaded: only the loopback and TCP port %d pass until the engine starts\n",
            rule_tools::kAlwaysOpenPort);
        return true;
    }
    EngineLog::Error(
        "CRITICAL: the full blocking rule set could not be loaded either (%s): the kernel keeps the rules "
        "it holds, which may leave the host open\n",
        failure.c_str());
    return false;
}

// An exception leaves lasting false, so PollOnce logs it and does not start a retry pause.
bool IptInit::TryInit(Failure* failure) {
    try {
        return InitRuleSet(failure);
    } catch (const std::exception& e) {
        *failure = {std::string("Rule set not applied: ") + e.what(), false};
        return false;
    }
}

bool IptInit::InitRuleSet(Failure* failure) {
    sqlite_connection_t connection(settings_.dbFile);
    if (!connection.IsOpen()) {
        *failure = {"Can't open database: " + connection.Error(), false};
        return false;
    }
    const std::optional<int> mode = engine_db::GetFwMode(connection.Handle());
    const std::optional<int> sensorWatch = engine_db::GetRavloWatch(connection.Handle());
    if (!mode || !sensorWatch) {
        *failure = {"Rule set not applied: the settings could not be read, the loaded rules stay", false};
        return false;
    }
    int netMode = *mode;
    // Any out-of-range value falls back to blocking; for example, -1 or 7 becomes mode 4.
    if (netMode < 0 || netMode > kFullBlocking) {
        EngineLog::Warning("Unknown network mode %d, blocking everything as in mode %d\n", netMode,
                           kFullBlocking);
        netMode = kFullBlocking;
    }
    if (netMode == kFirewallOff) {
        // The sensor is stopped even when the flush fails. lasting stays false, so a failed flush
        // is logged on every pass.
        const bool flushed = loader_.Flush(&failure->reason);
        try_to_turn_off_snort();
        if (flushed) EngineLog::Info("Firewall off: filter tables flushed\n");
        return flushed;
    }
    return Apply(netMode, *sensorWatch, connection.Handle(), failure);
}

bool IptInit::Apply(int netMode, int sensorWatch, sqlite3* db, Failure* failure) {
    const std::optional<RuleSetInput> input = compiler_.read(db, netMode);
    if (!input) {
        *failure = {
            "Rule set of network mode " + std::to_string(netMode) + " not compiled, the loaded rules stay",
            false};
        return false;
    }
    // lasting turns true only once a rule set has been compiled, so only a failed load or sensor
    // write starts the backoff.
    failure->lasting = true;
    std::string sensorRules;
    // The loader calls this to fill both restore texts, and the sensor's rules come back from the
    // same compiler pass.
    const auto write = [&](restore_text_t& ipv4, restore_text_t& ipv6) {
        sensorRules = compiler_.write(*input, netMode, ipv4, ipv6);
    };
    // The sensor files are written only after both tables took the new set, so a refused set never
    // reaches the sensor.
    if (!loader_.Load(write, &failure->reason) || !WriteSensorFiles(sensorRules, &failure->reason)) {
        return false;
    }
    RefreshSensor(sensorWatch);
    EngineLog::Info("Rule set of network mode %d loaded\n", netMode);
    return true;
}

bool IptInit::WriteSensorFiles(const std::string& sensorRules, std::string* failure) {
    std::string error;
    struct stat configStatus {};
    const auto config =
        ReadSmallFile(settings_.sensorConfigFile, kMaxSensorConfigBytes, &error, nullptr, &configStatus);
    // When there is no readable configuration, nothing is written and the application still counts
    // as a success.
    if (!config) {
        // No sensor installed here: its rules have no reader.
        EngineLog::Warning("File snort not exist (%s)\n", error.c_str());
        return true;
    }
    const std::string required = compiler_.withRequiredSensorConfig(*config);
    // Masks off the file-type bits, so the replacement keeps the permission bits the old
    // configuration had.
    const mode_t configMode = configStatus.st_mode & 07777;
    // The configuration is rewritten only when the compiler's version differs from the file; the
    // rules file is always replaced.
    if ((required != *config &&
         !exclusive_file_t::Replace(settings_.sensorConfigFile, required, configMode, &error)) ||
        !exclusive_file_t::Replace(settings_.sensorRulesFile, sensorRules, kSensorRulesMode, &error)) {
        *failure = "Sensor rules not written: " + error;
        return false;
    }
    return true;
}

void IptInit::RefreshSensor(int sensorWatch) {
    // The sensor is stopped first, so that one the engine started rereads the new files when it is
    // started again.
    try_to_turn_off_snort();
    // The sensor is started here only when watching is enabled and the agent configuration check
    // passes. Otherwise the newest process named sensorName gets SIGHUP.
    if (sensorWatch != 0 && is_ravlo_server_is_localhost(settings_.agentConfigFile)) {
        sensor_.Start({settings_.sensorProgram, "-Q", "-c", settings_.sensorConfigFile, "-f"});
    } else {
        // A sensor that others run reloads its configuration and rules on SIGHUP.
        run_({"pkill", "-SIGHUP", "-n", settings_.sensorName}, {});
    }
}

void IptInit::try_to_turn_off_snort() {
    sensor_.Stop(settings_.sensorStopGrace);
}

bool IptInit::PollOnce() {
    if (!marker_file::Exists(settings_.rulesMarker)) return false;
    // While the pause runs, only a change in the rule data since the last failure lets the request
    // through early.
    if (!retry_.Due(settings_.now())) {
        if (!RuleDataChanged()) return false;
        retry_.Changed();
    }
    // False when the marker has gone since the check above, so nothing is applied.
    if (!marker_file::Take(settings_.rulesMarker)) return false;
    EngineLog::Info("File exists\n");
    // The data this try reads: a mend saved while it runs is then a change, tried at the next pass.
    std::optional<std::string> tried = RuleDataDigest();
    Failure failure;
    if (TryInit(&failure)) {
        retry_.Succeeded();
        failedRuleData_.reset();
        // exchange clears the flag, so "rules applied" is recorded only once after a refused
        // request.
        if (refused_.exchange(false)) RegisterEvent(kEventRulesApplied, "");
        EngineLog::Info("Iptables rules updated!\n");
        return true;
    }
    if (!failure.lasting) {
        EngineLog::Error("%s\n", failure.reason.c_str());
    } else {
        refused_ = true;
        // The console sees each new failure once, as the log does.
        if (retry_.Failed(settings_.now(), failure.reason)) {
            EngineLog::Error("%s; the request stays pending, next try in %lld s\n", failure.reason.c_str(),
                             static_cast<long long>(
                                 std::chrono::duration_cast<std::chrono::seconds>(retry_.Pause()).count()));
            RegisterEvent(kEventRulesNotApplied, failure.reason);
        }
        // If the digest could not be read, this stays empty and RuleDataChanged reports no change,
        // so the request waits out its pause.
        failedRuleData_ = std::move(tried);
    }
    // A request made while this one ran may carry the mend: it is tried at the next pass.
    if (marker_file::Restore(settings_.rulesMarker)) retry_.Changed();
    return false;
}

void IptInit::RegisterEvent(EventType code, const std::string& argument) const {
    RegisterAuditEvent::RegEvent(settings_.dbFile, code, kSystemName, argument);
}

// False when no failure is recorded or the digest cannot be read now.
bool IptInit::RuleDataChanged() const {
    if (!failedRuleData_) return false;
    const std::optional<std::string> digest = RuleDataDigest();
    return digest && *digest != *failedRuleData_;
}

std::optional<std::string> IptInit::RuleDataDigest() const {
    // This opens its own connection, so it can run outside an application.
    sqlite_connection_t connection(settings_.dbFile);
    if (!connection.IsOpen()) return std::nullopt;
    return engine_db::RuleDataDigest(connection.Handle());
}

void IptInit::RunPoller() {
    // Also passes while a request waits out its pause, and PollOnce then returns early.
    while (working_) {
        PollOnce();
        std::this_thread::sleep_for(settings_.pollPeriod);
    }
}

}  // namespace ipt_init
