/*
 * Collects compiled rules in two lists, ordinary and default, and turns them into lines for the
 * IPv4 and IPv6 texts. Ordinary rules are written in batches as they arrive, and default rules all
 * at once. The sensor rules come from the ordinary list alone.
 */
#include "rules_generator.h"

#include "engine_log.h"
#include "iptables_writer.h"
#include "sensor_rules_writer.h"

namespace rule_tools {

void RulesGenerator::addRule(int id, TypeAction action, std::shared_ptr<const rule_scope_t> scope,
                             const std::vector<Parsed_Protocol>& summaries, bool isDefault) {
    // Each summary becomes a rule of its own that shares the one scope. An empty summary list adds
    // nothing.
    std::vector<rule>& list = isDefault ? defaultRules_ : rules_;
    for (const Parsed_Protocol& summary : summaries) {
        rule compiled{id, action, summary, scope};
        EngineLog::Trace(
            "RulesGenerator::addRule. RULE {id %d, action %s, protocol{src %s, dst %s, snort_filter %d}, "
            "ips4{%d}, ipd4{%d}, ips6{%d}, ipd6{%d}}\n",
            id, TypeActionToIptablesString(compiled.action), PortsText(summary.src).c_str(),
            PortsText(summary.dst).c_str(), static_cast<int>(summary.snortFilter),
            static_cast<int>(scope->src.ipv4.size()), static_cast<int>(scope->dst.ipv4.size()),
            static_cast<int>(scope->src.ipv6.size()), static_cast<int>(scope->dst.ipv6.size()));
        list.push_back(std::move(compiled));
    }
    EngineLog::Trace(isDefault ? "SUCCESS! Count def rules: %d\n" : "SUCCESS! Count rules: %d\n",
                     static_cast<int>(list.size()));
}

void RulesGenerator::toIptables(std::string& ipv4, std::string& ipv6, bool defaults) {
    const auto write = [&](const rule& compiled) {
        IptablesWriter::WriteRule(compiled, IpFamily::kIpv4, ipv4);
        IptablesWriter::WriteRule(compiled, IpFamily::kIpv6, ipv6);
    };
    if (!defaults) {
        // rulesWritten_ marks how far earlier calls got, so each ordinary rule is written once,
        // however often this is called.
        for (; rulesWritten_ < rules_.size(); ++rulesWritten_) write(rules_[rulesWritten_]);
        return;
    }
    EngineLog::Info("Count rules: %ld\n", static_cast<long>(rules_.size()));
    // Ordinary rules not yet written are not written here, and every default rule is written on
    // each such call.
    for (const rule& compiled : defaultRules_) write(compiled);
}

std::string RulesGenerator::SensorRules() const {
    // Uses all ordinary rules, written or not; default rules are not included.
    return SensorRulesWriter::Write(rules_);
}

}  // namespace rule_tools
