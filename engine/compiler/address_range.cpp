/*
 * Range arithmetic on inclusive first..last pairs of unsigned 128-bit addresses. It builds a
 * family's whole space or a prefix block, subtracts excluded ranges from included ones, and splits
 * one range into aligned prefix blocks. The family matters only where a width, mask or maximum is
 * derived.
 */
#include "address_range.h"

#include <algorithm>

namespace rule_tools {
namespace {

int TrailingZeros(uint128_t value, int width) {
    // Zero has no set bit, so it counts as `width` zeros; a cursor at address 0 may then start a
    // block as large as the whole space.
    if (value == 0) return width;
    int zeros = 0;
    while ((value & 1) == 0) {
        value >>= 1;
        ++zeros;
    }
    return zeros;
}

// Position of the highest set bit plus one (0 for 0).
int BitLength(uint128_t value) {
    int length = 0;
    while (value != 0) {
        value >>= 1;
        ++length;
    }
    return length;
}

uint128_t LowBits(int count) {
    // Shifting by 128 would exceed the type's width, so the all-ones mask is returned directly.
    return count >= 128 ? ~uint128_t{0} : (uint128_t{1} << count) - 1;
}

}  // namespace

address_range_t WholeSpace(IpFamily family) {
    return {0, MaxAddress(family)};
}

address_range_t PrefixRange(uint128_t address, int prefix, IpFamily family) {
    const uint128_t hostBits = LowBits(BitWidth(family) - prefix);
    return {address & ~hostBits & MaxAddress(family), (address & ~hostBits & MaxAddress(family)) | hostBits};
}

std::vector<address_range_t> CalculateRange(std::vector<address_range_t> included,
                                            const std::vector<address_range_t>& excluded) {
    for (const address_range_t& hole : excluded) {
        for (size_t i = 0; i < included.size();) {
            address_range_t& range = included[i];
            if (range.first >= hole.first && range.last <= hole.last) {
                included.erase(included.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            // The range is not wholly inside the hole here. If its start lies in the hole, its end
            // lies past hole.last, so hole.last + 1 cannot overflow. In the next case range.first
            // is below hole.first, so hole.first - 1 cannot wrap.
            if (range.first >= hole.first && range.first <= hole.last) {
                range.first = hole.last + 1;
            } else if (range.last >= hole.first && range.last <= hole.last) {
                range.last = hole.first - 1;
            } else if (range.first < hole.first && hole.last < range.last) {
                // For example, 10..20 minus 13..15 keeps 16..20 in this slot and inserts 10..12
                // after it. The extra ++i steps over the new piece, so this hole does not test it
                // again.
                const address_range_t lower{range.first, hole.first - 1};
                range.first = hole.last + 1;
                included.insert(included.begin() + static_cast<std::ptrdiff_t>(i) + 1, lower);
                ++i;
            }
            ++i;
        }
    }
    return included;
}

std::vector<std::string> get_cidr(const address_range_t& range, IpFamily family) {
    const int width = BitWidth(family);
    std::vector<std::string> blocks;
    uint128_t cursor = range.first;
    while (true) {
        const uint128_t remaining = range.last - cursor;  // addresses after the cursor
        // For the whole space, remaining + 1 would wrap for IPv6, so `width` is used. Otherwise
        // the block is the largest power of two not above remaining + 1, then bounded by the
        // cursor's alignment. For example, 1..6 gives blocks at 1/32, 2/31, 4/31 and 6/32.
        const int fits = remaining == MaxAddress(family) ? width : BitLength(remaining + 1) - 1;
        const int size = std::min(fits, TrailingZeros(cursor, width));
        blocks.push_back(ToString({family, cursor}) + "/" + std::to_string(width - size));
        const uint128_t blockLast = cursor + LowBits(size);
        if (blockLast >= range.last) break;
        cursor = blockLast + 1;
    }
    return blocks;
}

}  // namespace rule_tools
