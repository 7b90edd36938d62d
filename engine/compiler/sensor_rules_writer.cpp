/*
 * Turns compiled rules into the sensor's rules text. For each rule that has filter bits, it
 * formats both directions' addresses and ports and picks a template: the generic user rule for a
 * rule of any protocol, otherwise the last filter template whose bit is set. It then fills each
 * placeholder once and numbers signatures one after another. A rule with no address block in
 * either direction is logged and left out, and it uses no signature number.
 */
#include "sensor_rules_writer.h"

#include "engine_log.h"
#include "sensor_templates.h"

namespace rule_tools {
namespace {

// Only the first occurrence is replaced, which is enough because each template holds each
// placeholder once. A placeholder that is not found leaves the text unchanged.
void ReplaceFirst(std::string& text, const std::string& placeholder, const std::string& value) {
    const size_t found = text.find(placeholder);
    if (found != std::string::npos) text.replace(found, placeholder.size(), value);
}

// Every entry is tested, so when several bits are set the entry listed last wins. For example,
// filter 0x2|0x8 gives POST_COMMAND, because 0x8 is tested after 0x2. A filter with no listed bit
// keeps the user rule.
const char* ChooseTemplate(uint32_t filter) {
    const char* chosen = snort::USER_RULE;
    for (const snort::filter_template_t& entry : snort::kFilterTemplates) {
        if (filter & entry.bit) chosen = entry.text;
    }
    return chosen;
}

}  // namespace

// kLog gives "drop", the same as kDrop. Any value outside the switch gives an empty action.
const char* to_snort_action(TypeAction action) {
    switch (action) {
        case kAccept:
            return "alert";
        case kLog:
        case kDrop:
            return "drop";
    }
    return "";
}

std::optional<std::string> SensorRulesWriter::Addresses(const direction_addresses_t& addresses) {
    if (addresses.unrestricted) return "any";
    std::string blocks;
    for (IpFamily family : {IpFamily::kIpv4, IpFamily::kIpv6}) {
        for (const address_range_t& range : family == IpFamily::kIpv4 ? addresses.ipv4 : addresses.ipv6) {
            for (const std::string& block : get_cidr(range, family))
                blocks += (blocks.empty() ? "" : ",") + block;
        }
    }
    if (blocks.empty()) return std::nullopt;
    return "[" + blocks + "]";
}

std::string SensorRulesWriter::Ports(const port_range_t& ports) {
    // A range that starts at or below the start of kAnyPort and ends at its end is written as
    // "any".
    if (ports.first <= kAnyPort.first && ports.last == kAnyPort.last) return "any";
    if (ports.first == ports.last) return std::to_string(ports.first);
    return "[" + PortsText(ports) + "]";
}

std::string SensorRulesWriter::Write(const std::vector<rule>& rules) {
    std::string text;
    int signature = kFirstSignature;
    for (const rule& compiled : rules) {
        // A rule without filter bits writes no line and takes no signature.
        if (compiled.protocol.snortFilter == 0) continue;
        const std::optional<std::string> source = Addresses(compiled.scope->src);
        const std::optional<std::string> destination = Addresses(compiled.scope->dst);
        if (!source || !destination) {
            EngineLog::Error("Rule %d: no address is left for the sensor, skipping its sensor rule\n",
                             compiled.id);
            continue;
        }
        // A rule of any protocol writes three lines, tcp, udp and icmp, each from the user rule
        // and each with its own signature.
        const bool anyProtocol = compiled.protocol.type == kAnyProtocol;
        const std::vector<const char*> protocols =
            anyProtocol ? std::vector<const char*>{"tcp", "udp", "icmp"}
                        : std::vector<const char*>{to_snort_TypeProtocol(compiled.protocol.type)};
        for (const char* protocol : protocols) {
            std::string line = anyProtocol ? snort::USER_RULE : ChooseTemplate(compiled.protocol.snortFilter);
            ReplaceFirst(line, "##ACTION", to_snort_action(compiled.action));
            ReplaceFirst(line, "##PROTOCOL", protocol);
            ReplaceFirst(line, "##SOURCEA", *source);
            ReplaceFirst(line, "##SOURCEP", Ports(compiled.protocol.src));
            ReplaceFirst(line, "##DESTA", *destination);
            ReplaceFirst(line, "##DESTP", Ports(compiled.protocol.dst));
            ReplaceFirst(line, "##IDDBRULE", generate_prefix(compiled));
            // The counter goes up once per line written, so ids stay consecutive across rules. For
            // example, a one-line rule takes 4000500 and a following any-protocol rule takes
            // 4000501 to 4000503.
            ReplaceFirst(line, "##SIG", std::to_string(signature++));
            text += line;
        }
    }
    return text;
}

}  // namespace rule_tools
