/*
 * Tests alert_record::Parse, which turns a multi-line alert record into source, destination, time,
 * rule id, protocol number and action, taking the year from the given current time. Record builds
 * a well-formed record from the brace contents, the time-and-address line and the protocol line.
 * Each good case checks every field. Each bad shape must give no record and an error text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alert_record_parser.h"

namespace {

// Year and month as given, day 15; the cases show that the alert's year is taken from it.
std::tm Now(int year, int month) {
    std::tm now{};
    now.tm_year = year - 1900;
    now.tm_mon = month - 1;
    now.tm_mday = 15;
    return now;
}

// The braces hold rule id and action as 'id.action'; the third line holds the time and addresses,
// the fourth the protocol.
std::string Record(const std::string& braces, const std::string& timeLine, const std::string& protocolLine) {
    return "[**] [1:4000500:1] User rule {" + braces + "} [**]\n[Classification: string-detect] [Priority: 1]\n" +
           timeLine + "\n" + protocolLine + "\nLen: 40";
}

struct AlertCase {
    std::string name;
    std::string record;
    std::tm now;
    std::string src, dst, timestamp;
    uint64_t ruleId;
    int protocol, action;
};

TEST(AlertRecordParser, TakesRuleTimeAddressesAndProtocol) {
    // The rule id comes before the dot and the action digit after it, 1 when there is no dot, and
    // the fraction of seconds is dropped. Protocol names map to numbers: TCP 6, ICMP 1, UDP 17,
    // IPV6-ICMP 58, and any other name 6. A December alert seen in January 2025 gets the year
    // 2024.
    const std::vector<AlertCase> cases = {
        {"TCP", Record("12.4", "12/07-21:32:15.123456 10.0.0.1:999 -> 10.0.0.2:80", "TCP TTL:64 TOS:0x0"),
         Now(2024, 12), "10.0.0.1:999", "10.0.0.2:80", "2024-12-07 21:32:15", 12, 6, 4},
        {"no dot means ACCEPT", Record("7", "1/2-3:04:05.0 10.0.0.1 -> 10.0.0.2", "ICMP TTL:64"), Now(2024, 3),
         "10.0.0.1", "10.0.0.2", "2024-01-02 03:04:05", 7, 1, 1},
        {"UDP", Record("3.2", "03/09-00:00:00.5 1.2.3.4:53 -> 5.6.7.8:4000", "UDP"), Now(2024, 3), "1.2.3.4:53",
         "5.6.7.8:4000", "2024-03-09 00:00:00", 3, 17, 2},
        {"ICMPv6", Record("9.4", "06/30-23:59:59.999999 fd00::1 -> fd00::2", "IPV6-ICMP TTL:64"), Now(2024, 7),
         "fd00::1", "fd00::2", "2024-06-30 23:59:59", 9, 58, 4},
        {"other protocol names count as TCP", Record("9.1", "06/30-01:02:03.4 a -> b", "GRE"), Now(2024, 7), "a", "b",
         "2024-06-30 01:02:03", 9, 6, 1},
        {"alert from before the turn of the year", Record("5.4", "12/31-23:59:59.9 a -> b", "TCP"), Now(2025, 1), "a",
         "b", "2024-12-31 23:59:59", 5, 6, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = alert_record::Parse(c.record, c.now);
        ASSERT_TRUE(result.record) << result.error;
        EXPECT_EQ(result.record->src, c.src);
        EXPECT_EQ(result.record->dst, c.dst);
        EXPECT_EQ(result.record->timestamp, c.timestamp);
        EXPECT_EQ(result.record->rule_id, c.ruleId);
        EXPECT_EQ(result.record->protocol, c.protocol);
        EXPECT_EQ(result.record->action, c.action);
    }
}

TEST(AlertRecordParser, RejectsRecordsWithoutTheExpectedShape) {
    const std::string good = "12/07-21:32:15.1 10.0.0.1:999 -> 10.0.0.2:80";
    // Each case breaks one part: action digit 9 is unknown, the fraction of seconds is required,
    // and a protocol line starting with a blank has an empty name.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"no braces", "[**] User rule [**]\n[Priority: 1]\n" + good + "\nTCP"},
        {"unclosed brace", "{12.4\n[Priority: 1]\n" + good + "\nTCP"},
        {"rule id not a number", Record("x.4", good, "TCP")},
        {"unknown action", Record("12.9", good, "TCP")},
        {"no priority", "{12.4}\n[Classification: x]\n" + good + "\nTCP"},
        {"priority line last", "{12.4}\n[Priority: 1]"},
        {"no protocol line", "{12.4}\n[Priority: 1]\n" + good},
        {"empty protocol name", "{12.4}\n[Priority: 1]\n" + good + "\n TCP"},
        {"month out of range", Record("1.4", "13/07-21:32:15.1 a -> b", "TCP")},
        {"hour out of range", Record("1.4", "12/07-24:00:00.1 a -> b", "TCP")},
        {"no fraction", Record("1.4", "12/07-21:32:15 10.0.0.1 -> 10.0.0.2", "TCP")},
        {"no arrow", Record("1.4", "12/07-21:32:15.1 a b c", "TCP")},
        {"no destination", Record("1.4", "12/07-21:32:15.1 a ->", "TCP")},
        {"no separators", Record("1.4", "garbage", "TCP")},
    };
    for (const auto& [name, record] : cases) {
        SCOPED_TRACE(name);
        const auto result = alert_record::Parse(record, Now(2024, 12));
        EXPECT_FALSE(result.record);
        EXPECT_NE(result.error, nullptr);
    }
}

}  // namespace
