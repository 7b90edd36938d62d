#pragma once

#include <optional>
#include <string>

#include "compiled_rule_set.h"
#include "network_lookup.h"
#include "restore_text.h"
#include "rule_set_input.h"

struct sqlite3;

namespace rule_tools {

// TCP port 25004 is accepted in both directions and in forwarding, in every network mode but 3.
inline constexpr int kAlwaysOpenPort = 25004;

class AddressResolver;
class ProtocolResolver;
class RulesGenerator;
class TimetableResolver;

// Compiles the enabled rules of network mode `netMode` (0, 1, 2, or 4 = full blocking, whose
// rule sets end in DROP for every chain) read from the configuration database. Mode 3 (firewall
// off) is never compiled: the caller flushes instead.
// nullopt when the database could not be read or the mode is not one of those four: a failed read
// never yields a partial or wider set.
// A rule that cannot be compiled without widening it is left out, with a log line.
// The hand-over of traffic to the intrusion-detection sensor (queue 4) is written only when the
// sensor's configuration file exists, and never in mode 4.
std::optional<CompiledRuleSet> CompileRuleSet(sqlite3* db, int netMode);
// The same in two steps, so that the restore tools can read the texts while they are made: what
// the compilation reads from the database (nullopt as above), then the texts, written into `ipv4`
// and `ipv6` (left open), and the sensor's rules, returned.
std::optional<RuleSetInput> ReadRuleSet(sqlite3* db, int netMode);
std::string WriteRuleSet(const RuleSetInput& input, int netMode, restore_text_t& ipv4, restore_text_t& ipv6);

// The fixed lines of full blocking without any rule of the database: the always-open port and the
// loopback, then DROP for every chain, in both families. Needs nothing but the restore tools, so it is
// what the engine loads where a compiled rule set could not be loaded at start.
CompiledRuleSet FullBlockingRuleSet();

// The sensor configuration text with the texts the engine requires appended when missing;
// everything else in it is left as it was.
std::string WithRequiredSensorConfig(const std::string& netConf);

// The compilation itself: rule trees in, restore texts and sensor rules out. It touches nothing
// but `network`, which answers its address look-ups.
class RuleSetCompiler {
  public:
    // Every combination of a rule's addresses, times and protocols is a line of its own; a rule
    // that would need more is left out rather than let one book swamp the whole rule set.
    static constexpr size_t kMaxLinesPerRule = 200000;

    explicit RuleSetCompiler(NetworkLookup& network) : network_(network) {}

    CompiledRuleSet Compile(const RuleSetInput& input, int netMode, bool sensorConfigured);
    // The same into texts that others read while they are made (left open); returns the sensor's rules.
    std::string Write(const RuleSetInput& input, int netMode, bool sensorConfigured, restore_text_t& ipv4,
                      restore_text_t& ipv6);

  private:
    // Compiles one tree into the generator; false (reason logged) when the rule is left out.
    static bool fill_generator(RulesGenerator& generator, const RulesTree& tree, AddressResolver& addresses,
                               const ProtocolResolver& protocols, const TimetableResolver& times);

    NetworkLookup& network_;
};

}  // namespace rule_tools
