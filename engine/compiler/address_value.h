#pragma once

#include <string>

#include "ip_address.h"

namespace rule_tools {

// The two reference-book names with a fixed meaning.
extern const char* const kThisComputer;    // "Мой компьютер"
extern const char* const kOtherComputers;  // "Другие компьютеры"

// One address condition as the emitters write it.
struct address_match_t {
    enum class Kind {
        kAny,             // every address
        kThisComputer,    // the computer's own addresses (address type LOCAL)
        kOtherComputers,  // every address that is not the computer's own
        kHost,            // one address: first
        kRange,           // first..last
        kPrefix,          // first (as written, host bits kept) with the prefix length `prefix`
    };
    Kind kind = Kind::kAny;
    IpFamily family = IpFamily::kIpv4;  // for kHost, kRange, kPrefix
    uint128_t first = 0;
    uint128_t last = 0;
    int prefix = 0;

    // Whether lines of `f` can carry it: the fixed kinds apply to both families.
    bool AppliesTo(IpFamily f) const { return kind < Kind::kHost || family == f; }
};

// An address item's value read by its grammar.
struct address_value_t {
    enum class Kind { kMatch, kDnsName, kInvalid };
    Kind kind = Kind::kInvalid;
    address_match_t match;  // kMatch
    std::string reason;     // kInvalid: why the value was refused
};

// Classifies an address value: "any"; the two reserved names; a range "A-B" (A <= B); an IPv4
// address with a prefix length "A/N" (N 0-32); one IPv4 address; an IPv6 address, optionally with
// "/N" (N 0-128); a DNS host name (host_name::IsHostName); anything else is invalid. The texts of a match are
// always printed again from its numbers, never copied from the value.
address_value_t ParseAddressValue(const std::string& text);

}  // namespace rule_tools
