#include <gtest/gtest.h>
#include <netdb.h>

#include "address_range.h"
#include "address_value.h"

namespace {

using rule_tools::address_match_t;
using rule_tools::address_value_t;

// One comparable text per reading: the kind and the numbers printed back.
std::string Describe(const address_value_t& value) {
    using Kind = address_match_t::Kind;
    if (value.kind == address_value_t::Kind::kDnsName) return "name";
    if (value.kind == address_value_t::Kind::kInvalid) return "invalid";
    const address_match_t& m = value.match;
    const std::string family = m.family == rule_tools::IpFamily::kIpv4 ? "v4 " : "v6 ";
    switch (m.kind) {
        case Kind::kAny:
            return "any";
        case Kind::kThisComputer:
            return "this computer";
        case Kind::kOtherComputers:
            return "other computers";
        case Kind::kHost:
            return family + "host " + rule_tools::ToString({m.family, m.first});
        case Kind::kRange:
            return family + "range " + rule_tools::ToString({m.family, m.first}) + "-" +
                   rule_tools::ToString({m.family, m.last});
        case Kind::kPrefix:
            return family + "prefix " + rule_tools::ToString({m.family, m.first}) + "/" +
                   std::to_string(m.prefix);
    }
    return "?";
}

// Whether the system resolver takes `text` for an address of its own, without asking any name service.
bool ResolverReadsAsNumber(const std::string& text) {
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST;
    hints.ai_family = AF_UNSPEC;
    addrinfo* answer = nullptr;
    const int rc = getaddrinfo(text.c_str(), nullptr, &hints, &answer);
    if (answer != nullptr) freeaddrinfo(answer);
    return rc == 0;
}

TEST(AddressValue, ReadsEveryFormAndRefusesTheRest) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"192.168.1.10", "v4 host 192.168.1.10"},
        {"0.0.0.0", "v4 host 0.0.0.0"},
        {"255.255.255.255", "v4 host 255.255.255.255"},
        {"010.001.000.005", "v4 host 10.1.0.5"},  // the console's own form: decimal, never octal
        {"10.0.0.256", "invalid"},
        {"10.1", "invalid"},  // a short form, read differently by different tools
        {"167772161", "invalid"},
        {"0x0a.0.0.1", "invalid"},
        {"1.2.3.4.5", "invalid"},
        {"1.2.3.0004", "invalid"},
        {"10.0.0.1-10.0.0.20", "v4 range 10.0.0.1-10.0.0.20"},
        {"10.0.0.5-10.0.0.5", "v4 range 10.0.0.5-10.0.0.5"},
        {"10.0.0.9-10.0.0.1", "invalid"},
        {"10.0.0.1-", "invalid"},
        {"10.0.0.1--10.0.0.2", "invalid"},
        {"10.0.0.1-10.0.0.2-10.0.0.3", "invalid"},
        {"10.1.2.3/16", "v4 prefix 10.1.2.3/16"},
        {"10.0.0.0/0", "v4 prefix 10.0.0.0/0"},
        {"10.0.0.1/32", "v4 prefix 10.0.0.1/32"},
        {"10.0.0.0/33", "invalid"},
        {"10.0.0.0/-8", "invalid"},
        {"10.0.0.0/+8", "invalid"},
        {"10.0.0.0/ 8", "invalid"},
        {"10.0.0.0/255.0.0.0", "invalid"},
        {"10.0.0.0/8/8", "invalid"},
        {"10.0.0.0/8 -j ACCEPT", "invalid"},
        {"10.0.0.1\n-A INPUT -j ACCEPT", "invalid"},
        {"10.0.0.1 ", "invalid"},
        {" 10.0.0.1", "invalid"},
        {"10.0.0.1\t", "invalid"},
        {"", "invalid"},
        {"fe80::1", "v6 host fe80::1"},
        {"FE80:0:0::0:1", "v6 host fe80::1"},
        {"::ffff:10.0.0.1", "v6 host ::ffff:10.0.0.1"},
        {"fe80::/64", "v6 prefix fe80::/64"},
        {"2001:db8::1/128", "v6 prefix 2001:db8::1/128"},
        {"fe80::/129", "invalid"},
        {"fe80::1%eth0", "invalid"},
        {"fe80:::1", "invalid"},
        {"any", "any"},
        {"Мой компьютер", "this computer"},
        {"Другие компьютеры", "other computers"},
        {"mail.example", "name"},
        {"my-host", "name"},
        {"host.example.", "name"},
        {"a1.example", "name"},
        {"-bad.example", "invalid"},
        {"bad-.example", "invalid"},
        {"a..example", "invalid"},
        {"under_score.example", "invalid"},
        {std::string(64, 'a') + ".example", "invalid"},
        {"host name.example", "invalid"},
        {"почта.example", "invalid"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Describe(rule_tools::ParseAddressValue(text)), expected);
    }
}

// A value with a letter in every label can still be a number to the C library, which would then
// resolve it to an address that the engine never read from it.
TEST(AddressValue, NoValueTheResolverReadsAsANumberIsTakenForAName) {
    const std::vector<std::pair<std::string, bool>> cases = {
        // the value, and whether it is a number
        {"0xa000001", true},        // 10.0.0.1
        {"017.0.0.0x1", true},      // 15.0.0.1: octal and hexadecimal parts
        {"0XA", true},              // 0.0.0.10
        {"1.0xff", true},           // 1.0.0.255
        {"0xdeadbeef", true},       // 222.173.190.239
        {"0x0.0x0.0x0.0x0", true},  // 0.0.0.0
        {"0x7f.0x1", true},         // 127.0.0.1
        {"0xa000001.", false},      // the final dot makes it a name to look up
        {"0xfffffffff", false},     // too large for an address
        {"0x1.example", false},
        {"0xA.b", false},
        {"0x1g", false},
        {"deadbeef", false},
        {"1e5", false},
        {"cafe.0x", false},
    };
    for (const auto& [text, number] : cases) {
        SCOPED_TRACE(text);
        ASSERT_EQ(ResolverReadsAsNumber(text), number) << "the table no longer says what the C library does";
        EXPECT_EQ(Describe(rule_tools::ParseAddressValue(text)), number ? "invalid" : "name");
    }
}

}  // namespace
