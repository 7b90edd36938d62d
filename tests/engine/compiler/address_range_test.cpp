/*
 * Checks the address arithmetic of address_range.h. CalculateRange subtracts excluded ranges from
 * each included one, get_cidr splits a range into aligned CIDR blocks, and PrefixRange widens an
 * address to its prefix. The helpers parse dotted text into numbers and print results back as
 * space-separated text, so each case compares as a single string.
 */
#include <gtest/gtest.h>

#include "address_range.h"

namespace {

using rule_tools::address_range_t;
using rule_tools::IpFamily;

// The parsed optional is dereferenced unchecked, so only well-formed dotted quads may be passed
// in.
uint32_t V4(const char* text) {
    return *rule_tools::ParseIpv4(text);
}

address_range_t R(const char* first, const char* last) {
    return {V4(first), V4(last)};
}

// Each range is printed as "first-last " with a trailing space, so an empty result is "" and every
// expected text ends in a space.
std::string Show(const std::vector<address_range_t>& ranges) {
    std::string text;
    for (const address_range_t& r : ranges) {
        text += rule_tools::Ipv4ToString(static_cast<uint32_t>(r.first)) + "-" +
                rule_tools::Ipv4ToString(static_cast<uint32_t>(r.last)) + " ";
    }
    return text;
}

// The blocks keep the order get_cidr returns them in, each followed by a space.
std::string Blocks(const address_range_t& range, IpFamily family) {
    std::string text;
    for (const std::string& block : rule_tools::get_cidr(range, family)) text += block + " ";
    return text;
}

TEST(AddressRange, IncludedMinusExcludedKeepsOrderAndPutsUpperPiecesFirst) {
    struct range_case_t {
        const char* name;
        std::vector<address_range_t> included;
        std::vector<address_range_t> excluded;
        std::string expected;
    };
    const address_range_t all = R("0.0.0.0", "255.255.255.255");
    // In "hole in the middle", removing .10-.20 from .0-.255 lists the piece above the hole
    // (.21-.255) before the piece below it (.0-.9). Included ranges are cut one at a time, in
    // order, and are never merged. So the overlapping case gives two pairs, one from each included
    // range, and "two holes" gives three pieces, top first.
    const std::vector<range_case_t> cases = {
        {"hole in the middle",
         {R("10.0.0.0", "10.0.0.255")},
         {R("10.0.0.10", "10.0.0.20")},
         "10.0.0.21-10.0.0.255 10.0.0.0-10.0.0.9 "},
        {"lower half of everything", {all}, {R("0.0.0.0", "127.255.255.255")}, "128.0.0.0-255.255.255.255 "},
        {"everything but a prefix",
         {all},
         {R("192.168.0.0", "192.168.255.255")},
         "192.169.0.0-255.255.255.255 0.0.0.0-192.167.255.255 "},
        {"inside a hole at the bottom", {R("0.0.0.0", "0.0.0.5")}, {R("0.0.0.0", "0.0.0.9")}, ""},
        {"inside a hole at the top",
         {R("255.255.255.250", "255.255.255.255")},
         {R("255.255.255.0", "255.255.255.255")},
         ""},
        {"end inside a hole",
         {R("10.0.0.0", "10.0.0.20")},
         {R("10.0.0.10", "10.0.0.30")},
         "10.0.0.0-10.0.0.9 "},
        {"start inside a hole",
         {R("10.0.0.10", "10.0.0.30")},
         {R("10.0.0.0", "10.0.0.20")},
         "10.0.0.21-10.0.0.30 "},
        {"no meeting", {R("10.0.0.0", "10.0.0.9")}, {R("10.0.1.0", "10.0.1.9")}, "10.0.0.0-10.0.0.9 "},
        {"overlapping included ranges stay apart",
         {R("10.0.0.0", "10.0.0.9"), R("10.0.0.5", "10.0.0.15")},
         {R("10.0.0.7", "10.0.0.7")},
         "10.0.0.8-10.0.0.9 10.0.0.0-10.0.0.6 10.0.0.8-10.0.0.15 10.0.0.5-10.0.0.6 "},
        {"two holes",
         {R("10.0.0.0", "10.0.0.255")},
         {R("10.0.0.100", "10.0.0.100"), R("10.0.0.200", "10.0.0.200")},
         "10.0.0.201-10.0.0.255 10.0.0.101-10.0.0.199 10.0.0.0-10.0.0.99 "},
    };
    for (const range_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Show(rule_tools::CalculateRange(c.included, c.excluded)), c.expected);
    }
}

TEST(AddressRange, BlocksCoverARangeExactly) {
    const std::vector<std::pair<address_range_t, std::string>> v4 = {
        {R("10.0.0.1", "10.0.0.20"),
         "10.0.0.1/32 10.0.0.2/31 10.0.0.4/30 10.0.0.8/29 10.0.0.16/30 10.0.0.20/32 "},
        {R("192.168.1.0", "192.168.1.255"), "192.168.1.0/24 "},
        {R("0.0.0.0", "255.255.255.255"), "0.0.0.0/0 "},
        {R("10.0.0.5", "10.0.0.5"), "10.0.0.5/32 "},
        {R("255.255.255.255", "255.255.255.255"), "255.255.255.255/32 "},
        {R("192.169.0.0", "255.255.255.255"),
         "192.169.0.0/16 192.170.0.0/15 192.172.0.0/14 192.176.0.0/12 192.192.0.0/10 193.0.0.0/8 194.0.0.0/7 "
         "196.0.0.0/6 200.0.0.0/5 208.0.0.0/4 224.0.0.0/3 "},
    };
    for (const auto& [range, expected] : v4) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(Blocks(range, IpFamily::kIpv4), expected);
    }
    const rule_tools::uint128_t base = *rule_tools::ParseIpv6("2001:db8::");
    // base through base+2 is three addresses: the /127 covers base and base+1, and the /128 covers
    // the third.
    EXPECT_EQ(Blocks({base, base + 2}, IpFamily::kIpv6), "2001:db8::/127 2001:db8::2/128 ");
    EXPECT_EQ(Blocks(rule_tools::WholeSpace(IpFamily::kIpv6), IpFamily::kIpv6), "::/0 ");
    // Everything but the last address: ::/1 covers the lower half, and the upper half splits into
    // ever smaller blocks, so only the start of the text is compared.
    EXPECT_EQ(Blocks({0, ~rule_tools::uint128_t{0} - 1}, IpFamily::kIpv6).substr(0, 8), "::/1 800");
}

TEST(AddressRange, PrefixClearsHostBits) {
    const address_range_t range = rule_tools::PrefixRange(V4("10.1.2.3"), 16, IpFamily::kIpv4);
    EXPECT_EQ(Show({range}), "10.1.0.0-10.1.255.255 ");
    EXPECT_EQ(Show({rule_tools::PrefixRange(V4("10.1.2.3"), 0, IpFamily::kIpv4)}),
              "0.0.0.0-255.255.255.255 ");
    EXPECT_EQ(Show({rule_tools::PrefixRange(V4("10.1.2.3"), 32, IpFamily::kIpv4)}), "10.1.2.3-10.1.2.3 ");
}

}  // namespace
