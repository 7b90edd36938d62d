/*
 * Applies the rule set. It reads the network mode and the sensor setting from the database,
 * compiles the rules for that mode, loads the packet-filter texts through the loader, writes the
 * sensor's configuration and rules, then restarts or signals the sensor. PollOnce runs an update
 * when the marker file exists. It paces retries after lasting failures with retry_, and tries
 * early when the rule data's digest differs from the one of the failed attempt. RunPoller repeats
 * PollOnce while working_ is set, and the destructor clears it and stops the sensor.
 */
#include "ipt_init.h"

#include <cstdio>
#include <exception>
#include <thread>

#include "agent_config.h"
#include "engine_db.h"
#include "exclusive_file.h"
#include "marker_file.h"
#include "small_file.h"
#include "sqlite_connection.h"

namespace ipt_init {
namespace {
// 1 << 20 is 1048576 bytes, the most ReadSmallFile is asked to read from the sensor configuration.
constexpr size_t kMaxSensorConfigBytes = 1 << 20;
// The owner may read and write the rules file, and everyone else may read it.
constexpr mode_t kSensorRulesMode = 0644;
}  // namespace

std::shared_ptr<IptInit> IptInit::instance_;

// loader_ and retry_ read the members settings_ and run_, because the parameters have already been
// moved from. This relies on those members being declared before loader_ and retry_.
IptInit::IptInit(Settings settings, RuleCompiler compiler, CommandRunner run)
    : settings_(std::move(settings)),
      compiler_(std::move(compiler)),
      run_(std::move(run)),
      loader_(settings_.kernel, run_),
      retry_(settings_.retryFirstPause, settings_.retryLongestPause) {}

IptInit::~IptInit() {
    working_ = false;
    try_to_turn_off_snort();
}

bool IptInit::Init() {
    std::string failure;
    // Only a lasting failure is printed here. Other failures were printed where they happened.
    if (TryInit(&failure)) return true;
    if (!failure.empty()) fprintf(stderr, "%s\n", failure.c_str());
    return false;
}

bool IptInit::TryInit(std::string* lastingFailure) {
    try {
        return InitRuleSet(lastingFailure);
    } catch (const std::exception& e) {
        fprintf(stderr, "Rule set not applied: %s\n", e.what());
        return false;
    }
}

bool IptInit::InitRuleSet(std::string* lastingFailure) {
    // The connection is opened for this attempt only and closed when the function returns.
    sqlite_connection_t connection(settings_.dbFile);
    if (!connection.IsOpen()) {
        fprintf(stderr, "Can't open database: %s\n", connection.Error().c_str());
        return false;
    }
    const std::optional<int> mode = engine_db::GetFwMode(connection.Handle());
    const std::optional<int> sensorWatch = engine_db::GetRavloWatch(connection.Handle());
    // Unreadable settings leave the rules already loaded in place.
    if (!mode || !sensorWatch) {
        fprintf(stderr, "Rule set not applied: the settings could not be read, the loaded rules stay\n");
        return false;
    }
    int netMode = *mode;
    // A mode outside 0 to kFullBlocking is treated as the most restrictive one.
    if (netMode < 0 || netMode > kFullBlocking) {
        fprintf(stderr, "Unknown network mode %d, blocking everything as in mode %d\n", netMode, kFullBlocking);
        netMode = kFullBlocking;
    }
    if (netMode == kFirewallOff) {
        const bool flushed = loader_.Flush();
        // The sensor is stopped whether or not the flush succeeded. The result reports only the
        // flush.
        try_to_turn_off_snort();
        if (flushed) printf("Firewall off: filter tables flushed\n");
        return flushed;
    }
    return Apply(netMode, *sensorWatch, connection.Handle(), lastingFailure);
}

bool IptInit::Apply(int netMode, int sensorWatch, sqlite3* db, std::string* lastingFailure) {
    std::optional<CompiledRuleSet> ruleSet = compiler_.compile(db, netMode);
    if (!ruleSet) {
        fprintf(stderr, "Rule set of network mode %d not compiled, the loaded rules stay\n", netMode);
        return false;
    }
    // The loader keeps the texts it loaded; the sensor's rules are all that is needed after it.
    if (!loader_.Load(std::move(ruleSet->ipv4Restore), std::move(ruleSet->ipv6Restore), lastingFailure) ||
        !WriteSensorFiles(*ruleSet, lastingFailure)) {
        return false;
    }
    RefreshSensor(sensorWatch);
    printf("Rule set of network mode %d loaded\n", netMode);
    return true;
}

bool IptInit::WriteSensorFiles(const CompiledRuleSet& ruleSet, std::string* failure) {
    std::string error;
    struct stat configStatus {};
    const auto config =
        ReadSmallFile(settings_.sensorConfigFile, kMaxSensorConfigBytes, &error, nullptr, &configStatus);
    if (!config) {
        // No sensor installed here: its rules have no reader.
        fprintf(stderr, "File snort not exist (%s)\n", error.c_str());
        // Counts as success, so a host without a sensor still finishes the update.
        return true;
    }
    const std::string required = compiler_.withRequiredSensorConfig(*config);
    // The configuration keeps its permission bits when it is rewritten.
    const mode_t configMode = configStatus.st_mode & 07777;
    // The configuration is rewritten only when the required settings change it. The rules file is
    // always replaced.
    if ((required != *config &&
         !exclusive_file_t::Replace(settings_.sensorConfigFile, required, configMode, &error)) ||
        !exclusive_file_t::Replace(settings_.sensorRulesFile, ruleSet.sensorRules, kSensorRulesMode,
                                   &error)) {
        *failure = "Sensor rules not written: " + error;
        return false;
    }
    return true;
}

void IptInit::RefreshSensor(int sensorWatch) {
    // Stopping first keeps a sensor started earlier from running next to the new one.
    try_to_turn_off_snort();
    // The sensor is started here only when watching is on and the agent's configured server is
    // this host. Otherwise pkill -n signals only the newest process with the sensor's name.
    if (sensorWatch != 0 && is_ravlo_server_is_localhost(settings_.agentConfigFile)) {
        sensor_.Start({settings_.sensorProgram, "-Q", "-c", settings_.sensorConfigFile, "-f"});
    } else {
        // A sensor that others run reloads its configuration and rules on SIGHUP.
        run_({"pkill", "-SIGHUP", "-n", settings_.sensorName}, {});
    }
}

void IptInit::try_to_turn_off_snort() { sensor_.Stop(settings_.sensorStopGrace); }

bool IptInit::PollOnce() {
    if (!marker_file::Exists(settings_.markerFile)) return false;
    // Before the pause ends, a request goes ahead only if the rule data changed since the failed
    // attempt.
    if (!retry_.Due(settings_.now())) {
        if (!RuleDataChanged()) return false;
        retry_.Changed();
    }
    // The marker is taken before the work starts, so a request made during the run creates it
    // anew.
    if (!marker_file::Take(settings_.markerFile)) return false;
    printf("File exists\n");
    std::string failure;
    if (TryInit(&failure)) {
        retry_.Succeeded();
        failedRuleData_.reset();
        printf("Iptables rules updated!\n");
        return true;
    }
    // Only lasting failures are paced and get a digest. A failure with an empty message leaves the
    // pacing and the stored digest as they were.
    if (!failure.empty()) {
        if (retry_.Failed(settings_.now(), failure)) {
            fprintf(stderr, "%s; the request stays pending, next try in %lld s\n", failure.c_str(),
                    static_cast<long long>(
                        std::chrono::duration_cast<std::chrono::seconds>(retry_.Pause()).count()));
        }
        // Stored so that RuleDataChanged can notice an edit made after this failure.
        failedRuleData_ = RuleDataDigest();
    }
    // A request made while this one ran may carry the mend: it is tried at the next pass.
    if (marker_file::Restore(settings_.markerFile)) retry_.Changed();
    return false;
}

bool IptInit::RuleDataChanged() const {
    if (!failedRuleData_) return false;
    const std::optional<std::string> digest = RuleDataDigest();
    // An unreadable digest counts as no change.
    return digest && *digest != *failedRuleData_;
}

std::optional<std::string> IptInit::RuleDataDigest() const {
    sqlite_connection_t connection(settings_.dbFile);
    if (!connection.IsOpen()) return std::nullopt;
    return engine_db::RuleDataDigest(connection.Handle());
}

void IptInit::RunPoller() {
    while (working_) {
        PollOnce();
        // The pause follows every pass, whatever its result.
        std::this_thread::sleep_for(settings_.pollPeriod);
    }
}

}  // namespace ipt_init
