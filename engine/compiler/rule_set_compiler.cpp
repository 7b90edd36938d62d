#include "rule_set_compiler.h"

#include <sys/stat.h>

#include <memory>
#include <sstream>

#include "address_resolver.h"
#include "engine_log.h"
#include "generate_rules_trees.h"
#include "global_settings.h"
#include "iptables_writer.h"
#include "protocol_resolver.h"
#include "rule_action.h"
#include "rules_generator.h"
#include "system_network_lookup.h"
#include "text_tools.h"
#include "timetable_resolver.h"
#include "trace_switch.h"

namespace rule_tools {
namespace {

constexpr int kFullBlockingMode = 4;

const char* const kRequiredSensorConfig[] = {
    "\nconfig daq: nfq\n",
    "\nconfig daq_mode: inline\n",
    "\nconfig daq_var: queue=4\n",
    "\ninclude /var/ravlo/etc/net/rules/client.rules\n",
};

bool IsCompiledMode(int netMode) {
    return netMode == 0 || netMode == 1 || netMode == 2 || netMode == kFullBlockingMode;
}

// The fixed head of both restore files: the chains, the always-open port and the loopback.
std::string Frame() {
    std::string text = "*filter\n:INPUT ACCEPT [0:0]\n:FORWARD ACCEPT [0:0]\n:OUTPUT ACCEPT [0:0]\n";
    const std::string port = std::to_string(kAlwaysOpenPort);
    // Replies from the port are let in only for connections already made, so that a packet merely
    // sent from that port reaches nothing.
    for (const char* chain : {"INPUT", "OUTPUT", "FORWARD"}) {
        text += std::string("-A ") + chain + " -p tcp --sport " + port +
                " -m conntrack --ctstate ESTABLISHED,RELATED -j ACCEPT\n";
    }
    for (const char* chain : {"INPUT", "OUTPUT", "FORWARD"}) {
        text += std::string("-A ") + chain + " -p tcp --dport " + port + " -j ACCEPT\n";
    }
    text += "-I INPUT -i lo -j ACCEPT\n-I OUTPUT -o lo -j ACCEPT\n";
    return text;
}

// Hands the forwarded traffic that no earlier line decided to the sensor, in both families alike.
// The computer's own traffic reaches the sensor only through the lines of the filtered protocols: a
// hand-over of all of it would stand after a blocking default rule, never reached, or before an
// accepting one, where it would leave every packet that no rule decided to the sensor (and drop it
// while no sensor reads the queue) in one family but not in the other.
void WriteSensorHandOver(std::string& ipv4, std::string& ipv6) {
    for (std::string* text : {&ipv4, &ipv6}) *text += "-A FORWARD -j NFQUEUE --queue-num=4\n";
}

const char* const kFullBlocking = "-A INPUT -j DROP\n-A OUTPUT -j DROP\n-A FORWARD -j DROP\n";

// Every rule's tree, as it was read, for a look at what a compilation was given: a dozen lines per rule.
void TraceTree(const RulesTree& tree) {
    if (!TraceSwitch::Enabled()) return;
    std::ostringstream dump;
    dump << tree;
    EngineLog::Trace("RULE: %s\n\n", dump.str().c_str());
}

// The texts made by one compilation, whole.
CompiledRuleSet Whole(restore_text_t& ipv4, restore_text_t& ipv6, std::string sensorRules) {
    ipv4.Close();
    ipv6.Close();
    return CompiledRuleSet{ipv4.Whole(), ipv6.Whole(), std::move(sensorRules)};
}

}  // namespace

std::optional<CompiledRuleSet> CompileRuleSet(sqlite3* db, int netMode) {
    const std::optional<RuleSetInput> input = ReadRuleSet(db, netMode);
    if (!input) return std::nullopt;
    restore_text_t ipv4, ipv6;
    std::string sensorRules = WriteRuleSet(*input, netMode, ipv4, ipv6);
    return Whole(ipv4, ipv6, std::move(sensorRules));
}

std::optional<RuleSetInput> ReadRuleSet(sqlite3* db, int netMode) {
    if (!IsCompiledMode(netMode)) {
        EngineLog::Error("Network mode %d is not compiled\n", netMode);
        return std::nullopt;
    }
    std::optional<RuleSetInput> input = generate_rules_trees(db, netMode);
    if (!input) EngineLog::Error("The rules of network mode %d could not be read\n", netMode);
    return input;
}

std::string WriteRuleSet(const RuleSetInput& input, int netMode, restore_text_t& ipv4, restore_text_t& ipv6) {
    struct stat info {};
    const bool sensorConfigured = stat(st::GlobalSettings::snortConfigFile_.c_str(), &info) == 0;
    if (!sensorConfigured) EngineLog::Warning("File snort not exist");
    SystemNetworkLookup network;
    return RuleSetCompiler(network).Write(input, netMode, sensorConfigured, ipv4, ipv6);
}

CompiledRuleSet FullBlockingRuleSet() {
    const std::string text = Frame() + kFullBlocking + "COMMIT\n";
    return CompiledRuleSet{text, text, ""};
}

std::string WithRequiredSensorConfig(const std::string& netConf) {
    std::string text = netConf;
    for (const char* required : kRequiredSensorConfig) {
        if (text.find(required) == std::string::npos) text += required;
    }
    return text;
}

CompiledRuleSet RuleSetCompiler::Compile(const RuleSetInput& input, int netMode, bool sensorConfigured) {
    restore_text_t ipv4, ipv6;
    std::string sensorRules = Write(input, netMode, sensorConfigured, ipv4, ipv6);
    return Whole(ipv4, ipv6, std::move(sensorRules));
}

std::string RuleSetCompiler::Write(const RuleSetInput& input, int netMode, bool sensorConfigured,
                                   restore_text_t& ipv4Text, restore_text_t& ipv6Text) {
    AddressResolver addresses(network_, input.books);
    const ProtocolResolver protocols(input.books);
    const TimetableResolver times(input.books);
    RulesGenerator generator;
    std::string& ipv4 = ipv4Text.Open();
    std::string& ipv6 = ipv6Text.Open();
    ipv4 += Frame();
    ipv6 += Frame();
    bool defaultBlocks = false;
    for (const RulesTree& tree : input.trees) {
        if (tree.fwtype == 4 && tree.action == rule_action::kDrop) defaultBlocks = true;
        TraceTree(tree);
        fill_generator(generator, tree, addresses, protocols, times);
        // The ordinary rules come first in any case: each goes out as soon as it is made, and the
        // restore tools parse it while the next ones are made.
        generator.toIptables(ipv4, ipv6, false);
        ipv4Text.Offer();
        ipv6Text.Offer();
    }

    // In full blocking nothing may reach the sensor past the final DROP lines.
    const bool handOver = sensorConfigured && netMode != kFullBlockingMode;
    if (defaultBlocks) {
        generator.toIptables(ipv4, ipv6, true);
        if (handOver) WriteSensorHandOver(ipv4, ipv6);
    } else {
        if (handOver) WriteSensorHandOver(ipv4, ipv6);
        generator.toIptables(ipv4, ipv6, true);
    }
    if (netMode == kFullBlockingMode) {
        ipv4 += kFullBlocking;
        ipv6 += kFullBlocking;
    }
    ipv4 += "COMMIT\n";
    ipv6 += "COMMIT\n";
    return generator.SensorRules();
}

bool RuleSetCompiler::fill_generator(RulesGenerator& generator, const RulesTree& tree,
                                     AddressResolver& addresses, const ProtocolResolver& protocols,
                                     const TimetableResolver& times) {
    const std::optional<TypeAction> action = StringToTypeAction(tree.action);
    if (!action) {
        EngineLog::Error("Rule %d: its action '%s' is not ACCEPT, LOG or DROP, the rule is not compiled\n",
                         tree.id, Printable(tree.action).c_str());
        return false;
    }
    auto scope = std::make_shared<rule_scope_t>();
    std::optional<direction_addresses_t> src = addresses.Resolve(tree.id, "source", tree.sf);
    if (!src) return false;
    std::optional<direction_addresses_t> dst = addresses.Resolve(tree.id, "destination", tree.df);
    if (!dst) return false;
    const bool ipv4 = src->Covers(IpFamily::kIpv4) && dst->Covers(IpFamily::kIpv4);
    const bool ipv6 = src->Covers(IpFamily::kIpv6) && dst->Covers(IpFamily::kIpv6);
    if (!ipv4 && !ipv6) {
        EngineLog::Error(
            "Rule %d: its source and destination addresses share no address family, "
            "the rule is not compiled\n",
            tree.id);
        return false;
    }
    const std::optional<std::vector<Parsed_Protocol>> summaries = protocols.Resolve(tree.id, tree.pf);
    if (!summaries) return false;
    std::optional<direction_times_t> windows = times.Resolve(tree.id, tree.tt);
    if (!windows) return false;
    scope->src = std::move(*src);
    scope->dst = std::move(*dst);
    scope->times = std::move(*windows);
    size_t lines = 0;
    for (const Parsed_Protocol& summary : *summaries) {
        const rule compiled{tree.id, *action, summary, scope};
        lines += IptablesWriter::LineCount(compiled, IpFamily::kIpv4) +
                 IptablesWriter::LineCount(compiled, IpFamily::kIpv6);
    }
    if (lines > kMaxLinesPerRule) {
        EngineLog::Error("Rule %d: it would take %zu lines, more than %zu, the rule is not compiled\n",
                         tree.id, lines, kMaxLinesPerRule);
        return false;
    }
    generator.addRule(tree.id, *action, scope, *summaries, tree.fwtype == 4);
    return true;
}

}  // namespace rule_tools
