#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "command_runner.h"
#include "event_type.h"
#include "global_settings.h"
#include "meeting_points.h"
#include "restore_text.h"
#include "retry_pacer.h"
#include "rule_set_input.h"
#include "rule_set_loader.h"
#include "sensor_process.h"

struct sqlite3;

namespace ipt_init {

// The rule compiler's entry points as rule application calls them: what a compilation reads from
// the database (nullopt when it could not be read), the restore texts written while the tools read
// them (the sensor's rules returned), and the sensor's configuration.
struct RuleCompiler {
    std::function<std::optional<RuleSetInput>(sqlite3* db, int netMode)> read;
    std::function<std::string(const RuleSetInput& input, int netMode, restore_text_t& ipv4,
                              restore_text_t& ipv6)>
        write;
    std::function<std::string(const std::string& netConf)> withRequiredSensorConfig;
};

// Applies the rule set of the current network mode: compiles it, loads it into the kernel and
// keeps the intrusion-detection sensor in step. Nothing is changed until the new rule set is
// compiled, and a failed load leaves the previous rule sets in the kernel. Runs once at start-up
// and then on request (the rules marker), never twice at the same time.
class IptInit {
  public:
    struct Settings {
        std::string dbFile = st::GlobalSettings::dbFile_;
        std::string rulesMarker = meeting_points::kRulesMarker;
        std::string sensorConfigFile = st::GlobalSettings::snortConfigFile_;
        std::string sensorRulesFile = st::GlobalSettings::snortRulesDirectory_ + "client.rules";
        std::string agentConfigFile = "/var/ravlo/ravlo_agent.conf";
        std::string sensorProgram = "/usr/bin/ravlo-net";
        std::string sensorName = "ravlo-net";
        RuleSetLoader::Paths kernel;
        std::chrono::milliseconds sensorStopGrace{1000};
        std::chrono::milliseconds pollPeriod{5000};
        // A request whose rule set was rejected waits this long before it is tried again, twice as
        // long after each further failure, up to the longest pause; a change of the rules or a new
        // request is tried at the next pass.
        std::chrono::milliseconds retryFirstPause{5000};
        std::chrono::milliseconds retryLongestPause{600000};
        std::function<RetryPacer::Clock::time_point()> now = RetryPacer::Clock::now;
    };

    static constexpr int kFirewallOff = 3;
    static constexpr int kFullBlocking = 4;

    IptInit(Settings settings, RuleCompiler compiler, CommandRunner run = RunCommand);
    ~IptInit();
    IptInit(const IptInit&) = delete;
    IptInit& operator=(const IptInit&) = delete;

    // The engine's instance, with the real compiler and the fixed paths.
    static std::shared_ptr<IptInit> GetInstance();
    // Thread body of the rule-update poller on the engine's instance.
    static void UpdateIpTables();

    // True when the rule set of the current network mode is in the kernel (or, in mode 3, both
    // filter tables are empty). False, logged, when the database could not be read, the rule
    // set could not be compiled or loaded, or the sensor's files could not be written; then
    // *failure (when given) says why.
    bool Init(std::string* failure = nullptr);
    // One pass of the poller: when the marker asks for it, takes the request and applies the
    // rule set; a failure makes the request pending again. A request whose rule set could not be
    // loaded waits for its next try (see Settings), and its failure is logged and recorded in the
    // audit journal once ("rules not applied"), however often it repeats; the first application
    // that succeeds after it is recorded too ("rules applied"). True when a rule set was applied.
    bool PollOnce();
    // True from a request whose rule set could not be loaded until a rule set is applied: the
    // kernel holds an older rule set than the one asked for.
    bool RuleSetRefused() const { return refused_; }
    // Where the first application failed: blocks everything but the loopback and the always-open
    // port rather than leave the host with whatever the kernel holds (nothing, after a boot) while
    // no engine runs. True when both tables took the blocking set; otherwise logged loudly.
    bool LoadFullBlocking();
    // Passes every `pollPeriod` while the object lives.
    void RunPoller();
    // Stops the sensor that the engine started, if any; a sensor started by others is left alone.
    void try_to_turn_off_snort();

  private:
    // Why one application failed, not yet logged.
    struct Failure {
        std::string reason;
        // Trying again at once would not mend it: the rule set or the files of the sensor could
        // not be loaded or written.
        bool lasting = false;
    };

    bool TryInit(Failure* failure);
    bool InitRuleSet(Failure* failure);
    bool Apply(int netMode, int sensorWatch, sqlite3* db, Failure* failure);
    bool WriteSensorFiles(const std::string& sensorRules, std::string* failure);
    void RegisterEvent(EventType code, const std::string& argument) const;
    void RefreshSensor(int sensorWatch);
    // Whether the rules in the database changed since the pending request last failed.
    bool RuleDataChanged() const;
    std::optional<std::string> RuleDataDigest() const;

    static std::shared_ptr<IptInit> instance_;

    const Settings settings_;
    const RuleCompiler compiler_;
    const CommandRunner run_;
    RuleSetLoader loader_;
    SensorProcess sensor_;
    RetryPacer retry_;
    std::optional<std::string> failedRuleData_;
    std::atomic<bool> refused_{false};
    std::atomic<bool> working_{true};
};

}  // namespace ipt_init
