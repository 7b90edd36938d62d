/*
 * Parses stored protocol values, a protocol word, a dot and "source:destination" ports with an
 * optional "[N]" filter part, into Parsed_Protocol, and writes them back out as text.
 * ParseProtocol first cuts out the filter bits, then reads the protocol word and the two port
 * sides. Each side is "ANY", one port or a "first-last" range, and bare "ICMP" needs no ports. A
 * malformed value is logged as a warning and gives nullopt, so the caller can skip or refuse it.
 */
#include "protocol_value.h"

#include <vector>

#include "engine_log.h"
#include "text_tools.h"

namespace rule_tools {

// The order in which SplitFilters emits filter bits: the three high bits first, then 0x1 up to
// 0x100.
const uint32_t SnortFilterValues[12] = {0x200, 0x400, 0x800, 0x1,  0x2,  0x4,
                                        0x8,   0x10,  0x20,  0x40, 0x80, 0x100};

namespace {

// Decimal digits only, at most `maxValue`.
std::optional<uint32_t> ParseDecimal(const std::string& text, uint32_t maxValue) {
    // More than ten digits cannot fit 32 bits; the 64-bit sum keeps ten digits from overflowing
    // before the maxValue check.
    if (text.empty() || text.size() > 10) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > maxValue) return std::nullopt;
    return static_cast<uint32_t>(value);
}

std::optional<uint16_t> ParsePort(const std::string& text) {
    const std::optional<uint32_t> port = ParseDecimal(TrimAsciiSpace(text), 65535);
    if (!port) return std::nullopt;
    return static_cast<uint16_t>(*port);
}

std::optional<port_range_t> ParsePortSide(const std::string& text) {
    // ANY on a side stands for the whole kAnyPort range.
    if (AsciiUpper(TrimAsciiSpace(text)) == "ANY") return kAnyPort;
    return getRangePorts(text);
}

// Takes the filter part "[N]" out of `text`; nullopt when it is malformed.
std::optional<uint32_t> TakeFilter(std::string& text) {
    const size_t open = text.find('[');
    const size_t close = text.find(']');
    // No brackets at all means no filter bits; a lone bracket, or "]" before "[", is malformed.
    if (open == std::string::npos && close == std::string::npos) return 0;
    if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
    const std::optional<uint32_t> bits =
        ParseDecimal(text.substr(open + 1, close - open - 1), kKnownSnortFilters);
    text.erase(open, close - open + 1);
    // A second bracket left after the first pair is erased makes the value malformed.
    if (text.find_first_of("[]") != std::string::npos) return std::nullopt;
    return bits;
}

std::optional<TypeProtocol> ProtocolWord(const std::string& word) {
    const std::string upper = AsciiUpper(word);
    if (upper == "TCP") return kTcp;
    if (upper == "UDP") return kUdp;
    if (upper == "ICMP") return kIcmp;
    if (upper == "ANY") return kAnyProtocol;
    return std::nullopt;
}

}  // namespace

const char* to_snort_TypeProtocol(TypeProtocol type) {
    switch (type) {
        case kTcp:
            return "tcp";
        case kUdp:
            return "udp";
        case kIcmp:
            return "icmp";
        case kAnyProtocol:
            return "any";
    }
    return "any";
}

std::optional<port_range_t> getRangePorts(const std::string& text) {
    if (text.find('-') == std::string::npos) {
        const std::optional<uint16_t> port = ParsePort(text);
        if (!port) return std::nullopt;
        return port_range_t{*port, *port};
    }
    // Splitting on "-" must give exactly two ends, so "1-2-3" is refused; "1000-2000" gives 1000
    // to 2000, and "2000-1000" is refused.
    const std::vector<std::string> ends = Split(text, "-");
    if (ends.size() != 2) {
        EngineLog::Warning("Wrong range ports: %s\n", Printable(text).c_str());
        return std::nullopt;
    }
    const std::optional<uint16_t> first = ParsePort(ends[0]);
    const std::optional<uint16_t> last = ParsePort(ends[1]);
    if (!first || !last || *first > *last) {
        EngineLog::Warning("Wrong range ports: %s\n", Printable(text).c_str());
        return std::nullopt;
    }
    return port_range_t{*first, *last};
}

std::optional<Parsed_Protocol> ParseProtocol(const std::string& value) {
    std::string text = value;
    const std::optional<uint32_t> bits = TakeFilter(text);
    if (!bits) {
        EngineLog::Warning("Wrong protocol: %s\n", Printable(value).c_str());
        return std::nullopt;
    }
    // Bare ICMP takes no ports and leaves the filter bits at zero.
    if (AsciiUpper(text) == "ICMP") return Parsed_Protocol{kIcmp, {}, {}, 0};
    const std::vector<std::string> pieces = Split(text, ".");
    // Exactly one dot is required: "tcp.80:any" gives TCP with source port 80 and any destination
    // port.
    const std::optional<TypeProtocol> type = pieces.size() == 2 ? ProtocolWord(pieces[0]) : std::nullopt;
    if (!type) {
        EngineLog::Warning("Wrong protocol: %s\n", Printable(value).c_str());
        return std::nullopt;
    }
    const std::vector<std::string> sides = Split(pieces[1], ":");
    if (sides.size() != 2) {
        EngineLog::Warning("Wrong direction ports: %s\n", Printable(pieces[1]).c_str());
        return std::nullopt;
    }
    const std::optional<port_range_t> src = ParsePortSide(sides[0]);
    const std::optional<port_range_t> dst = ParsePortSide(sides[1]);
    if (!src || !dst) {
        EngineLog::Warning("Wrong range port: %s\n", Printable(value).c_str());
        return std::nullopt;
    }
    // ICMP written with ports still has them checked, then drops both the ports and the filter
    // bits.
    if (*type == kIcmp) return Parsed_Protocol{kIcmp, {}, {}, 0};
    return Parsed_Protocol{*type, *src, *dst, *bits};
}

std::string PortsText(const port_range_t& ports) {
    // Ranges print as "first:last", the form that the --sport and --dport options take.
    return std::to_string(ports.first) + ":" + std::to_string(ports.last);
}

std::ostream& operator<<(std::ostream& out, const Parsed_Protocol& protocol) {
    return out << "Parsed protocol {type:" << to_snort_TypeProtocol(protocol.type)
               << ", src:" << protocol.src.first << "-" << protocol.src.last << ", dst:" << protocol.dst.first
               << "-" << protocol.dst.last << ", snortFilter:" << protocol.snortFilter << "}";
}

}  // namespace rule_tools
