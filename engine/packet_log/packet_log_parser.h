#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "net_record.h"

// Turns one NFLOG'd packet (the rule's log prefix and the first bytes of the packet) into a
// traffic-journal record. Pure: the caller supplies the reception time.
namespace packet_log {

// The most bytes of a packet that parsing reads: an IPv4 header with the longest options
// (60 bytes) followed by the two port words. The kernel is asked to copy no more.
constexpr size_t kCopyRange = 64;

struct Prefix {
    uint64_t ruleId = 0;
    int action = 1;
};

// "12.4" gives rule 12, action 4; "12" gives rule 12, action 1 (ACCEPT). Anything else, such as
// a sign, a blank, an empty part or an action other than 1, 2 or 4, gives nullopt.
std::optional<Prefix> ParsePrefix(std::string_view prefix);

struct ParseResult {
    std::optional<NetRecord> record;
    const char* error = nullptr;  // why there is no record
};

// The IP version comes from the packet itself. IPv4 TCP, UDP and every other protocol with
// ports get "address:port" texts, ICMP and non-first fragments the bare addresses; IPv6 gets
// the two address texts and the next-header byte. Nothing is read beyond `length`.
ParseResult parse(std::string_view prefix, const uint8_t* payload, size_t length, const std::string& timestamp);

// The per-packet diagnostic line, of bounded length whatever the packet:
// "[fuzz][net record parse] ipv6: %d prefix: %s data: %s\n" with at most 64 prefix characters and
// the Base64 of at most kCopyRange payload bytes.
std::string DiagnosticLine(bool ipv6, std::string_view prefix, const uint8_t* payload, size_t length);

}  // namespace packet_log
