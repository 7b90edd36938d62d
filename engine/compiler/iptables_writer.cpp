/*
 * Builds iptables and ip6tables lines from one compiled rule as the cross product of its
 * alternatives: source matches, destination matches, time windows and protocol matches, each set
 * written once for INPUT and once for OUTPUT. Parts gathers these lists for one family, or nothing
 * when a direction has no address of that family. LineCount and WriteRule both go through Parts,
 * so the count follows what is written. Each combination becomes either an NFLOG line carrying the
 * rule's prefix followed by a target line, or a single NFQUEUE line for filtered traffic.
 */
#include "iptables_writer.h"

namespace rule_tools {
namespace {

using Kind = address_match_t::Kind;

// Filtered traffic is sent to NFQUEUE queue 4 on one line, with no log line and no target of its
// own.
const char* const kQueueJump = " -j NFQUEUE --queue-num=4";

// True when both sides start at or below kAnyPort's first port and end at its last, so a port
// match would add nothing.
bool CoversEveryPort(const Parsed_Protocol& protocol) {
    return protocol.src.first <= kAnyPort.first && protocol.src.last == kAnyPort.last &&
           protocol.dst.first <= kAnyPort.first && protocol.dst.last == kAnyPort.last;
}

void Append(std::string& line, const std::string& part) {
    // Empty parts, such as an unrestricted direction, add no stray space.
    if (part.empty()) return;
    line += " ";
    line += part;
}

// The match texts of one alternative of a direction, on one line.
class HostLine {
  public:
    HostLine(bool source, IpFamily family) : source_(source), family_(family) {}

    // Adds one match, or its exclusion when negated; kAny adds nothing, and kOtherComputers is
    // written as the opposite of LOCAL, so negating it drops the "!".
    void Add(const address_match_t& match, bool negated) {
        const char* bang = negated ? "! " : "";
        switch (match.kind) {
            case Kind::kAny:
                return;
            case Kind::kThisComputer:
                Push(std::string("-m addrtype ") + bang + (source_ ? "--src-type" : "--dst-type") + " LOCAL");
                return;
            case Kind::kOtherComputers:
                Push(std::string("-m addrtype ") + (negated ? "" : "! ") +
                     (source_ ? "--src-type" : "--dst-type") + " LOCAL");
                return;
            case Kind::kHost:
                // An IPv4 host is always written as a one-address iprange; an IPv6 host takes the
                // plain -s or -d option first and falls back to a range.
                if (family_ == IpFamily::kIpv4) {
                    Push(Range(bang, ToString({family_, match.first})));
                } else {
                    Address(bang, ToString({family_, match.first}), match);
                }
                return;
            case Kind::kRange:
                Push(Range(bang, ToString({family_, match.first}) + "-" + ToString({family_, match.last})));
                return;
            case Kind::kPrefix:
                Address(bang, ToString({family_, match.first}) + "/" + std::to_string(match.prefix), match);
                return;
        }
    }

    std::string Text() const { return text_; }

  private:
    void Push(const std::string& piece) {
        if (!text_.empty()) text_ += " ";
        text_ += piece;
    }

    std::string Range(const char* bang, const std::string& range) const {
        return std::string("-m iprange ") + bang + (source_ ? "--src-range" : "--dst-range") + " " + range;
    }

    // The plain address option can appear once per direction on a line; later ones become ranges.
    void Address(const char* bang, const std::string& address, const address_match_t& match) {
        // Once the plain option is taken, a further address becomes an iprange, with a prefix
        // expanded through PrefixRange to its first and last address.
        if (addressUsed_) {
            const address_range_t range = match.kind == Kind::kPrefix
                                              ? PrefixRange(match.first, match.prefix, family_)
                                              : address_range_t{match.first, match.first};
            Push(Range(bang, ToString({family_, range.first}) + "-" + ToString({family_, range.last})));
            return;
        }
        addressUsed_ = true;
        Push(std::string(" ") + bang + (source_ ? "-s" : "-d") + " " + address);
    }

    bool source_;
    IpFamily family_;
    bool addressUsed_ = false;
    std::string text_;
};

std::string PortMatch(const char* name, const Parsed_Protocol& protocol) {
    return std::string("-p ") + name + " -m " + name + " --sport " + PortsText(protocol.src) + " --dport " +
           PortsText(protocol.dst);
}

}  // namespace

std::vector<std::string> IptablesWriter::HostParts(const direction_addresses_t& addresses, bool source,
                                                   IpFamily family) {
    // One empty alternative lets WriteRule's cross product still run once for an unrestricted
    // direction.
    if (addresses.unrestricted) return {""};
    std::vector<std::string> parts;
    for (const address_term_t& term : addresses.terms) {
        // A term of the other family is dropped here together with its negations, so an IPv4 line
        // never carries an IPv6 match.
        if (!term.match.AppliesTo(family)) continue;
        HostLine line(source, family);
        line.Add(term.match, false);
        for (const address_match_t& negation : term.negations) {
            if (negation.AppliesTo(family)) line.Add(negation, true);
        }
        parts.push_back(line.Text());
    }
    return parts;
}

std::vector<std::string> IptablesWriter::TimeParts(const direction_times_t& times) {
    if (times.unrestricted) return {""};
    std::vector<std::string> parts;
    for (const time_window_t& window : times.windows) {
        const std::string days = "-m time --kerneltz --weekdays " + DaysToStr(window.days);
        // A window with a stored start and stop uses them as text; otherwise each of its second
        // intervals becomes its own alternative.
        if (!window.start.empty()) {
            parts.push_back(days + " --timestart " + window.start + " --timestop " + window.stop);
            continue;
        }
        for (const seconds_interval_t& interval : window.intervals) {
            parts.push_back(days + " --timestart " + ClockText(interval.first) + " --timestop " +
                            ClockText(interval.last));
        }
    }
    return parts;
}

std::vector<std::string> IptablesWriter::ProtocolParts(const Parsed_Protocol& protocol, IpFamily family) {
    const bool v6 = family == IpFamily::kIpv6;
    switch (protocol.type) {
        case kTcp:
            // On IPv6 a TCP or UDP entry with no port limit is written without the port module;
            // IPv4 lines always carry the ports.
            return {v6 && CoversEveryPort(protocol) ? "-p tcp" : PortMatch("tcp", protocol)};
        case kUdp:
            return {v6 && CoversEveryPort(protocol) ? "-p udp" : PortMatch("udp", protocol)};
        case kIcmp:
            return {v6 ? "-p icmpv6" : "-p icmp -m icmp --icmp-type any"};
        case kAnyProtocol:
            // Ports narrow "any protocol" to the two protocols that have ports.
            if (CoversEveryPort(protocol)) return {""};
            // A port-limited any-protocol entry yields two alternatives, which doubles the rule's
            // line count.
            return {PortMatch("tcp", protocol), PortMatch("udp", protocol)};
    }
    return {""};
}

struct IptablesWriter::parts_t {
    std::vector<std::string> sources;
    std::vector<std::string> destinations;
    std::vector<std::string> times;
    std::vector<std::string> protocols;
    bool queued;  // filtered traffic: one line to the sensor's queue instead of a log and a target line
};

std::optional<IptablesWriter::parts_t> IptablesWriter::Parts(const rule& compiled, IpFamily family) {
    const rule_scope_t& scope = *compiled.scope;
    if (!scope.src.Covers(family) || !scope.dst.Covers(family)) return std::nullopt;
    // Queuing needs a filter bit and a protocol match; an unlimited any-protocol entry, whose only
    // part is "", gets log and target lines even with a filter.
    const bool queued =
        compiled.protocol.snortFilter != 0 && !ProtocolParts(compiled.protocol, family)[0].empty();
    return parts_t{HostParts(scope.src, true, family), HostParts(scope.dst, false, family),
                   TimeParts(scope.times), ProtocolParts(compiled.protocol, family), queued};
}

size_t IptablesWriter::LineCount(const rule& compiled, IpFamily family) {
    const std::optional<parts_t> parts = Parts(compiled, family);
    if (!parts) return 0;
    // One factor of 2 is for the two chains and one more for the log and target pair: 2 sources, 1
    // destination, 1 time and 2 protocols, not queued, give 2*2*1*1*2*2 = 16 lines.
    return 2 * parts->sources.size() * parts->destinations.size() * parts->times.size() *
           parts->protocols.size() * (parts->queued ? 1 : 2);
}

void IptablesWriter::WriteRule(const rule& compiled, IpFamily family, std::string& out) {
    const std::optional<parts_t> parts = Parts(compiled, family);
    if (!parts) return;
    const std::string prefix = generate_prefix(compiled);
    // Logging uses NFLOG group 0, and the prefix carries the rule id and action code so a logged
    // packet can be matched back to its rule.
    const std::string logJump = " -j NFLOG --nflog-group 0 --nflog-prefix " + prefix;
    const std::string targetJump = std::string(" -j ") + TypeActionToIptablesString(compiled.action);
    for (const char* chain : {"INPUT", "OUTPUT"}) {
        for (const std::string& source : parts->sources) {
            for (const std::string& destination : parts->destinations) {
                for (const std::string& time : parts->times) {
                    for (const std::string& protocol : parts->protocols) {
                        std::string line = std::string("-A ") + chain;
                        Append(line, source);
                        Append(line, destination);
                        // The two files have always placed the protocol and the time matches in
                        // opposite orders.
                        Append(line, family == IpFamily::kIpv4 ? time : protocol);
                        Append(line, family == IpFamily::kIpv4 ? protocol : time);
                        if (parts->queued) {
                            out += line + kQueueJump + "\n";
                        } else {
                            out += line + logJump + "\n";
                            out += line + targetJump + "\n";
                        }
                    }
                }
            }
        }
    }
}

}  // namespace rule_tools
