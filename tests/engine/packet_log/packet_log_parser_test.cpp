/*
 * Tests packet_log::parse, which takes a "rule.action" prefix, raw IPv4 or IPv6 bytes and a
 * timestamp, and returns either a record or an error text. The helpers build minimal headers byte
 * by byte. Each case sets only what the parser reads: version, header length, fragment offset,
 * protocol, addresses and, for some IPv4 protocols, four port bytes after the header. The
 * rejection cases hold each packet in a vector of its exact size, so any overread shows under
 * ASan. DiagnosticLine is checked for bounded output and base64_encode against the standard
 * vectors.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base64.h"
#include "packet_log_parser.h"

namespace {

using Bytes = std::vector<uint8_t>;

// An IPv4 header (with `optionWords` 4-byte option words) followed by `transport` bytes.
Bytes Ipv4(uint8_t protocol, std::vector<uint8_t> src, std::vector<uint8_t> dst, Bytes transport, int optionWords = 0,
           uint16_t fragmentOffset = 0) {
    // Each option word adds 4 bytes, so the 10 option words of the longest header give 20 + 40 =
    // 60 bytes.
    const size_t header = 20 + 4 * static_cast<size_t>(optionWords);
    Bytes packet(header + transport.size(), 0);
    // The high nibble holds version 4 and the low nibble the header length in words, so 5 + 10
    // gives 0x4f at most.
    packet[0] = static_cast<uint8_t>(0x40 | (5 + optionWords));
    // The fragment field is big-endian: 185 stores 0x00, 0xb9, a nonzero offset that marks a later
    // fragment without ports.
    packet[6] = static_cast<uint8_t>(fragmentOffset >> 8);
    packet[7] = static_cast<uint8_t>(fragmentOffset & 0xff);
    packet[9] = protocol;
    std::copy(src.begin(), src.end(), packet.begin() + 12);
    std::copy(dst.begin(), dst.end(), packet.begin() + 16);
    std::copy(transport.begin(), transport.end(), packet.begin() + static_cast<std::ptrdiff_t>(header));
    return packet;
}

// Ports are in network byte order, so Ports(0x0102, 0x0304) reads back as 258 and 772.
Bytes Ports(uint16_t src, uint16_t dst) {
    return {static_cast<uint8_t>(src >> 8), static_cast<uint8_t>(src), static_cast<uint8_t>(dst >> 8),
            static_cast<uint8_t>(dst)};
}

// Version 6 goes in byte 0 and the next header in byte 6. The addresses start at bytes 8 and 24,
// each fd00:: with only its last byte set.
Bytes Ipv6(uint8_t nextHeader, uint8_t srcLast, uint8_t dstLast) {
    Bytes packet(40, 0);
    packet[0] = 0x60;
    packet[6] = nextHeader;
    packet[8] = 0xfd;  // fd00::srcLast
    packet[23] = srcLast;
    packet[24] = 0xfd;
    packet[39] = dstLast;
    return packet;
}

struct RecordCase {
    std::string name;
    std::string prefix;
    Bytes packet;
    std::string src, dst;
    uint64_t ruleId;
    int protocol, action;
};

TEST(PacketLogParser, BuildsOneRecordPerPacket) {
    const std::vector<RecordCase> cases = {
        {"TCP", "12.4", Ipv4(6, {10, 0, 0, 1}, {10, 0, 0, 2}, Ports(999, 80)), "10.0.0.1:999", "10.0.0.2:80", 12, 6, 4},
        {"no dot means ACCEPT", "12", Ipv4(6, {10, 0, 0, 1}, {10, 0, 0, 2}, Ports(1, 2)), "10.0.0.1:1", "10.0.0.2:2",
         12, 6, 1},
        {"LOG", "3.2", Ipv4(17, {1, 2, 3, 4}, {5, 6, 7, 8}, Ports(53, 65535)), "1.2.3.4:53", "5.6.7.8:65535", 3, 17, 2},
        {"smallest and largest numbers", "3.2", Ipv4(17, {0, 0, 0, 0}, {255, 255, 255, 255}, Ports(0, 65535)),
         "0.0.0.0:0", "255.255.255.255:65535", 3, 17, 2},
        {"ICMP has no ports", "7.1", Ipv4(1, {192, 168, 1, 1}, {192, 168, 1, 2}, {8, 0}), "192.168.1.1", "192.168.1.2",
         7, 1, 1},
        {"GRE reads ports too", "7.4", Ipv4(47, {10, 0, 0, 1}, {10, 0, 0, 2}, Ports(0x0102, 0x0304)), "10.0.0.1:258",
         "10.0.0.2:772", 7, 47, 4},
        {"header with options", "5.4", Ipv4(6, {10, 0, 0, 1}, {10, 0, 0, 2}, Ports(1234, 22), 1), "10.0.0.1:1234",
         "10.0.0.2:22", 5, 6, 4},
        {"longest header, exactly the copy range", "5.4", Ipv4(17, {10, 0, 0, 1}, {10, 0, 0, 2}, Ports(7, 9), 10),
         "10.0.0.1:7", "10.0.0.2:9", 5, 17, 4},
        {"later fragment has no ports", "5.4", Ipv4(17, {10, 0, 0, 1}, {10, 0, 0, 2}, {0xde, 0xad}, 0, 185), "10.0.0.1",
         "10.0.0.2", 5, 17, 4},
        {"IPv6 ICMPv6", "9.4", Ipv6(58, 1, 2), "fd00::1", "fd00::2", 9, 58, 4},
        {"IPv6 TCP has no ports", "9.1", Ipv6(6, 3, 4), "fd00::3", "fd00::4", 9, 6, 1},
        {"largest rule id", "9223372036854775807.4", Ipv6(17, 1, 2), "fd00::1", "fd00::2", 9223372036854775807ull, 17,
         4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The longest-header case is 60 + 4 = 64 bytes and must still fit within kCopyRange.
        ASSERT_LE(c.packet.size(), packet_log::kCopyRange);
        // A prefix without a dot gives action 1, as the "no dot means ACCEPT" case shows.
        const auto result = packet_log::parse(c.prefix, c.packet.data(), c.packet.size(), "2024-01-02 03:04:05");
        ASSERT_TRUE(result.record) << result.error;
        EXPECT_EQ(result.record->src, c.src);
        EXPECT_EQ(result.record->dst, c.dst);
        EXPECT_EQ(result.record->rule_id, c.ruleId);
        EXPECT_EQ(result.record->protocol, c.protocol);
        EXPECT_EQ(result.record->action, c.action);
        EXPECT_EQ(result.record->timestamp, "2024-01-02 03:04:05");
    }
}

struct RejectCase {
    std::string name;
    std::string prefix;
    Bytes packet;
};

// Each packet lives in a vector of its exact size, so a read past its end is caught by ASan.
TEST(PacketLogParser, SkipsMalformedMessagesWithoutReadingPastThem) {
    const Bytes tcp = Ipv4(6, {10, 0, 0, 1}, {10, 0, 0, 2}, Ports(1, 2));
    // The cut-off cases work as follows. 19 bytes lack the 20-byte header, and 23 bytes leave 3 of
    // the 4 port bytes. A 60-byte header followed by 2 transport bytes leaves the ports short.
    const std::vector<RejectCase> cases = {
        {"no prefix", "", tcp},
        {"prefix not a number", "abc", tcp},
        {"rule id with a sign", "-1.4", tcp},
        {"leading blank", " 12.4", tcp},
        {"empty action", "12.", tcp},
        {"empty rule id", ".4", tcp},
        {"unknown action code", "12.3", tcp},
        {"second dot", "12.4.1", tcp},
        {"rule id too large", "9223372036854775808.4", tcp},
        {"no bytes", "12.4", {}},
        {"short IPv4 header", "12.4", Bytes(tcp.begin(), tcp.begin() + 19)},
        {"ports cut off", "12.4", Bytes(tcp.begin(), tcp.begin() + 23)},
        {"ports behind options cut off", "12.4", Ipv4(6, {1, 1, 1, 1}, {2, 2, 2, 2}, {0, 1}, 10)},
        {"header length below 20", "12.4",
         [] {
             Bytes b = Ipv4(6, {1, 1, 1, 1}, {2, 2, 2, 2}, Ports(1, 2));
             // 0x44 keeps version 4 but declares a 4-word, 16-byte header.
             b[0] = 0x44;
             return b;
         }()},
        {"short IPv6 header", "12.4",
         [] {
             Bytes b = Ipv6(58, 1, 2);
             b.pop_back();
             return b;
         }()},
        {"neither version", "12.4", Bytes(40, 0x50)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = packet_log::parse(c.prefix, c.packet.data(), c.packet.size(), "t");
        EXPECT_FALSE(result.record);
        // Every rejection must also give a non-null error text, not just an absent record.
        EXPECT_NE(result.error, nullptr);
    }
}

TEST(PacketLogParser, DiagnosticLineIsBoundedWhateverThePacket) {
    const Bytes huge(10000, 0x45);
    const std::string longPrefix(500, '7');
    // 10000 bytes and a 500-character prefix must still give at most 256 characters. The prefix is
    // cut to 64 and the line keeps its final newline.
    const std::string line = packet_log::DiagnosticLine(true, longPrefix, huge.data(), huge.size());
    // rfind(x, 0) == 0 holds only when the line starts with x.
    EXPECT_EQ(line.rfind("[fuzz][net record parse] ipv6: 1 prefix: " + std::string(64, '7') + " data: ", 0), 0u);
    EXPECT_LE(line.size(), 256u);
    EXPECT_EQ(line.back(), '\n');

    const Bytes small = {'f', 'o', 'o'};
    // A short input appears whole, with "foo" encoded as Zm9v.
    EXPECT_EQ(packet_log::DiagnosticLine(false, "1.4", small.data(), small.size()),
              "[fuzz][net record parse] ipv6: 0 prefix: 1.4 data: Zm9v\n");
}

TEST(Base64, EncodesTheStandardVectors) {
    // RFC 4648, section 10.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xff\xfe", "//4="},
    };
    for (const auto& [plain, encoded] : cases) {
        // The last case has bytes with high bits set, which must encode through the "/" character.
        EXPECT_EQ(base64_encode(reinterpret_cast<const uint8_t*>(plain.data()), plain.size()), encoded) << plain;
    }
}

}  // namespace
