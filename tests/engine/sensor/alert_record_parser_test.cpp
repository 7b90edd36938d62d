/*
 * Tests alert_record::Parse, which turns one text alert record and a given date into a record
 * shaped like a packet log record. The rule id and action come from the braces. The date and
 * addresses come from the line after the priority line, and the protocol number comes from the
 * word that opens the line after that. The year is taken from the given date. Accepted cases check
 * every field. Rejected cases check that no record and a non-null error come back, both for
 * records of the wrong shape and for values no packet record could hold.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alert_record_parser.h"

namespace {

using namespace std::string_literals;

// Only the year and month feed the tests, since the time line carries month and day but no year.
// The day is fixed at 15 and every other field stays zero.
std::tm Now(int year, int month) {
    std::tm now{};
    now.tm_year = year - 1900;
    now.tm_mon = month - 1;
    now.tm_mday = 15;
    return now;
}

// This builds the header with the rule in braces, a classification-and-priority line, the time
// line, the protocol line and a trailing Len line.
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
    // For example, 12/31 read with a date in January 2025 is dated 2024-12-31, while 02/29 read in
    // March 2024 stays in 2024.
    const std::vector<AlertCase> cases = {
        {"TCP", Record("12.4", "12/07-21:32:15.123456 10.0.0.1:999 -> 10.0.0.2:80", "TCP TTL:64 TOS:0x0"),
         Now(2024, 12), "10.0.0.1:999", "10.0.0.2:80", "2024-12-07 21:32:15", 12, 6, 4},
        {"no dot means ACCEPT", Record("7", "1/2-3:04:05.0 10.0.0.1 -> 10.0.0.2", "ICMP TTL:64"),
         Now(2024, 3), "10.0.0.1", "10.0.0.2", "2024-01-02 03:04:05", 7, 1, 1},
        {"UDP", Record("3.2", "03/09-00:00:00.5 1.2.3.4:53 -> 5.6.7.8:4000", "UDP"), Now(2024, 3),
         "1.2.3.4:53", "5.6.7.8:4000", "2024-03-09 00:00:00", 3, 17, 2},
        {"ICMPv6", Record("9.4", "06/30-23:59:59.999999 fd00::1 -> fd00::2", "IPV6-ICMP TTL:64"),
         Now(2024, 7), "fd00::1", "fd00::2", "2024-06-30 23:59:59", 9, 58, 4},
        {"other protocol names count as TCP", Record("9.1", "06/30-01:02:03.4 10.0.0.1 -> 10.0.0.2", "GRE"),
         Now(2024, 7), "10.0.0.1", "10.0.0.2", "2024-06-30 01:02:03", 9, 6, 1},
        {"alert from before the turn of the year",
         Record("5.4", "12/31-23:59:59.9 10.0.0.1 -> 10.0.0.2", "TCP"), Now(2025, 1), "10.0.0.1", "10.0.0.2",
         "2024-12-31 23:59:59", 5, 6, 4},
        {"IPv6 with ports, printed again in the short form",
         Record("9.4", "06/30-23:59:59.999999 [FD00:0::1]:5000 -> [fd00::2]:80", "TCP"), Now(2024, 7),
         "[fd00::1]:5000", "[fd00::2]:80", "2024-06-30 23:59:59", 9, 6, 4},
        {"IPv4 printed again from its numbers",
         Record("9.4", "06/30-23:59:59.1 010.0.0.1:0080 -> 10.0.0.2", "TCP"), Now(2024, 7), "10.0.0.1:80",
         "10.0.0.2", "2024-06-30 23:59:59", 9, 6, 4},
        {"the 29th of February of a leap year", Record("9.4", "02/29-12:00:00.1 10.0.0.1 -> 10.0.0.2", "TCP"),
         Now(2024, 3), "10.0.0.1", "10.0.0.2", "2024-02-29 12:00:00", 9, 6, 4},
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
    // In the "empty protocol name" case the protocol line starts with a blank, so the word before
    // it is empty.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"no braces", "[**] User rule [**]\n[Priority: 1]\n" + good + "\nTCP"},
        {"unclosed brace", "{12.4\n[Priority: 1]\n" + good + "\nTCP"},
        {"rule id not a number", Record("x.4", good, "TCP")},
        {"unknown action", Record("12.9", good, "TCP")},
        {"no priority", "{12.4}\n[Classification: x]\n" + good + "\nTCP"},
        {"priority line last", "{12.4}\n[Priority: 1]"},
        {"no protocol line", "{12.4}\n[Priority: 1]\n" + good},
        {"empty protocol name", "{12.4}\n[Priority: 1]\n" + good + "\n TCP"},
        {"month out of range", Record("1.4", "13/07-21:32:15.1 10.0.0.1 -> 10.0.0.2", "TCP")},
        {"hour out of range", Record("1.4", "12/07-24:00:00.1 10.0.0.1 -> 10.0.0.2", "TCP")},
        {"no fraction", Record("1.4", "12/07-21:32:15 10.0.0.1 -> 10.0.0.2", "TCP")},
        {"no arrow", Record("1.4", "12/07-21:32:15.1 10.0.0.1 10.0.0.2 10.0.0.3", "TCP")},
        {"no destination", Record("1.4", "12/07-21:32:15.1 10.0.0.1 ->", "TCP")},
        {"no separators", Record("1.4", "garbage", "TCP")},
    };
    for (const auto& [name, record] : cases) {
        SCOPED_TRACE(name);
        // Every case uses the same date, so only the shape of the record can cause the rejection.
        const auto result = alert_record::Parse(record, Now(2024, 12));
        EXPECT_FALSE(result.record);
        EXPECT_NE(result.error, nullptr);
    }
}

// What the journal stores of an alert is what a packet record could hold: real dates, addresses and
// nothing else, whatever the alert file holds.
TEST(AlertRecordParser, RejectsWhatNoPacketRecordCouldHold) {
    // Each case changes only the time line, which ends in this destination unless the case
    // supplies its own.
    const std::string to = " -> 10.0.0.2:80";
    // With a date in 2025, 02/29 is invalid because 2025 is no leap year. The s suffix keeps the
    // embedded NULs inside the strings.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"the 31st of February", "02/31-12:00:00.1 10.0.0.1:1" + to},
        {"the 29th of February of another year", "02/29-12:00:00.1 10.0.0.1:1" + to},
        {"the 31st of April", "04/31-12:00:00.1 10.0.0.1:1" + to},
        {"day 0", "04/00-12:00:00.1 10.0.0.1:1" + to},
        {"second 60", "04/01-12:00:60.1 10.0.0.1:1" + to},
        {"a fraction that is no number", "04/01-12:00:00.1x 10.0.0.1:1" + to},
        {"a fraction too long", "04/01-12:00:00.1234567 10.0.0.1:1" + to},
        {"a name for the source", "04/01-12:00:00.1 host.example" + to},
        {"a short form", "04/01-12:00:00.1 10.1:1" + to},
        {"a port too high", "04/01-12:00:00.1 10.0.0.1:65536" + to},
        {"an empty port", "04/01-12:00:00.1 10.0.0.1:" + to},
        {"a NUL in the source", "04/01-12:00:00.1 10.0.0.1\0x:1"s + to},
        {"a NUL in an IPv6 destination", "04/01-12:00:00.1 10.0.0.1 -> fd00::2\0evil"s},
        {"an escape sequence in the destination", "04/01-12:00:00.1 10.0.0.1:1 -> 10.0.0.2:80\x1b[2J"},
        {"a carriage return at the end", "04/01-12:00:00.1 10.0.0.1:1 -> 10.0.0.2:80\r"},
        {"text after the destination",
         "04/01-12:00:00.1 10.0.0.1:1 -> 10.0.0.2:80 " + std::string(5000, 'A')},
        {"a long source", "04/01-12:00:00.1 " + std::string(5000, '1') + to},
        {"two blanks before the arrow", "04/01-12:00:00.1 10.0.0.1:1 " + to},
        {"an IPv6 port without brackets", "04/01-12:00:00.1 fd00::1 -> [fd00::2]"},
        {"a bracket left open", "04/01-12:00:00.1 [fd00::1:80" + to},
    };
    for (const auto& [name, timeLine] : cases) {
        SCOPED_TRACE(name);
        const auto result = alert_record::Parse(Record("1.4", timeLine, "TCP"), Now(2025, 5));
        // The streamed message is built only when the expectation fails, that is when a record was
        // returned, so the dereference happens only then and shows what got through.
        EXPECT_FALSE(result.record) << result.record->src << " " << result.record->dst;
        EXPECT_NE(result.error, nullptr);
    }
}

}  // namespace
