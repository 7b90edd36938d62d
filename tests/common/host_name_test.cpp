#include "host_name.h"

#include <gtest/gtest.h>
#include <netdb.h>

#include <string>
#include <utility>
#include <vector>

namespace {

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

// Three labels of 63 letters and a last one of `last`.
std::string Labels(size_t last) {
    const std::string longest(63, 'a');
    return longest + "." + longest + "." + longest + "." + std::string(last, 'b');
}

TEST(HostName, LabelsOfLettersDigitsAndHyphens) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"mail.example", true},
        {"my-host", true},
        {"host.example.", true},
        {"a1.example", true},
        {"1a2b3c4", true},
        {"x", true},
        {std::string(63, 'a') + ".example", true},
        {std::string(64, 'a') + ".example", false},
        {Labels(61), true},  // 253 characters
        {Labels(62), false},
        {Labels(61) + ".", true},
        {"-bad.example", false},
        {"bad-.example", false},
        {"a..example", false},
        {".example", false},
        {"example..", false},
        {".", false},
        {"", false},
        {"under_score.example", false},
        {"host name.example", false},
        {"почта.example", false},
        {std::string("a\0b.example", 11), false},
        {"10.1", false},
        {"1.2.3.4", false},
        {"host.123", false},
    };
    for (const auto& [text, name] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(host_name::IsHostName(text), name);
    }
}

// A value with a letter in every label can still be a number to the C library, which would then resolve
// it to an address that nobody read from it.
TEST(HostName, NoTextTheResolverReadsAsANumberIsAName) {
    const std::vector<std::pair<std::string, bool>> cases = {
        // the value, and whether it is a number
        {"0xa000001", true},        // 10.0.0.1
        {"017.0.0.0x1", true},      // 15.0.0.1: octal and hexadecimal parts
        {"0XA", true},              // 0.0.0.10
        {"1.0xff", true},           // 1.0.0.255
        {"0xdeadbeef", true},       // 222.173.190.239
        {"0x0.0x0.0x0.0x0", true},  // 0.0.0.0
        {"0x7f.0x1", true},         // 127.0.0.1
        {"0x7F.0X1", true},
        {"0xa000001.", false},   // the final dot makes it a name to look up
        {"0xfffffffff", false},  // too large for an address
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
        EXPECT_EQ(host_name::IsHostName(text), !number);
    }
}

}  // namespace
