#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace rule_tools {

enum TypeProtocol : int { kTcp = 0, kUdp = 1, kIcmp = 2, kAnyProtocol = 3 };

struct port_range_t {
    uint16_t first = 0;
    uint16_t last = 0;

    bool operator==(const port_range_t& other) const { return first == other.first && last == other.last; }
};

// "any" in a port position.
constexpr port_range_t kAnyPort{1, 65535};

// The intrusion-detection filter bits, in the order a value's bits are split into single filters.
extern const uint32_t SnortFilterValues[12];
constexpr uint32_t kKnownSnortFilters = 0xfff;

// A protocol value read: protocol, source and destination ports, filter bits. ICMP carries no
// ports (both (0, 0)) and no filter bits.
struct Parsed_Protocol {
    TypeProtocol type = kAnyProtocol;
    port_range_t src;
    port_range_t dst;
    uint32_t snortFilter = 0;
};

// A port "P" or a range "P1-P2" (P1 <= P2), decimal 0-65535, blanks allowed around each number.
std::optional<port_range_t> getRangePorts(const std::string& text);

// Reads "PROTO.SRC:DST" with an optional filter part "[N]": PROTO is TCP, UDP, ICMP or ANY (any
// case), SRC and DST are "any" or ports as above, N a decimal set of known filter bits; a bare
// "ICMP" is ICMP. nullopt, with the reason logged, for anything else.
std::optional<Parsed_Protocol> ParseProtocol(const std::string& value);

// "first:last".
std::string PortsText(const port_range_t& ports);

std::ostream& operator<<(std::ostream& out, const Parsed_Protocol& protocol);

// The protocol word of both emitters: "tcp", "udp", "icmp", or "any".
const char* to_snort_TypeProtocol(TypeProtocol type);

}  // namespace rule_tools
