#pragma once

#include <string>
#include <vector>

#include "ip_address.h"

namespace rule_tools {

// An inclusive range of addresses of one family.
struct address_range_t {
    uint128_t first = 0;
    uint128_t last = 0;

    bool operator==(const address_range_t& other) const { return first == other.first && last == other.last; }
};

// Every address of a family.
address_range_t WholeSpace(IpFamily family);
// The block an address with a prefix length lies in (host bits cleared, then all set).
address_range_t PrefixRange(uint128_t address, int prefix, IpFamily family);

// Included minus excluded, keeping the order of the included ranges; a range split by an excluded
// one is replaced by its upper piece, then its lower piece. Overlapping included ranges stay apart.
std::vector<address_range_t> CalculateRange(std::vector<address_range_t> included,
                                            const std::vector<address_range_t>& excluded);

// The fewest prefix blocks that cover first..last exactly (first <= last), lowest first, as
// "a.b.c.d/p" or "x::y/p".
std::vector<std::string> get_cidr(const address_range_t& range, IpFamily family);

}  // namespace rule_tools
