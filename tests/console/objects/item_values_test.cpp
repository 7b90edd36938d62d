/*
 * Checks the console's item-value validators against the engine's parsers in rule_tools and, for
 * addresses, against the C library and the system resolver. Each table row gives what the console
 * accepts and what the engine reads for the same text. The tests require the console's set to lie
 * inside the engine's, so a staged value is never one the engine skips. Further tests check the
 * form fields one by one: IPv4 and IPv6 addresses, prefix lengths, ranges, clock times, port
 * ranges and names. Where the engine has a parser for the same text, each accepted field is also
 * checked against it.
 */
#include "item_values.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netdb.h>

#include <QRegularExpression>
#include <string>
#include <vector>

#include "address_value.h"
#include "protocol_value.h"
#include "time_value.h"

namespace {

// One table row: the item type chooses which engine parser EngineReads uses, and the two flags are
// the expected verdicts of the console and of the engine.
struct case_t {
    int itemtype;
    const char* text;
    bool console;  // staged by the console
    bool engine;   // read by the engine
};

// Maps an item type to an engine parser. Addresses count as read unless ParseAddressValue reports
// kInvalid, and protocols when ParseProtocol yields a value. Every other type, timetables
// included, goes through ParseTime.
bool EngineReads(int itemtype, const std::string& text) {
    switch (itemtype) {
        case item_values::kAddresses:
            return rule_tools::ParseAddressValue(text).kind != rule_tools::address_value_t::Kind::kInvalid;
        case item_values::kProtocols:
            return rule_tools::ParseProtocol(text).has_value();
        default:
            return rule_tools::ParseTime(text).has_value();
    }
}

// Whole item values: what the console stages, what the engine reads. The console may refuse what the
// engine would read, never the other way round.
TEST(ItemValuesTest, TheConsoleStagesOnlyValuesThatTheEngineReads) {
    using item_values::kAddresses;
    using item_values::kProtocols;
    using item_values::kTimetables;
    // Rows with console false and engine true are the tolerated gaps, such as leading-zero octets
    // that the engine reads as decimal and the C library as octal. A row with console true and
    // engine false fails the third check in the loop even if both parsers agree with it.
    const std::vector<case_t> cases = {
        {kAddresses, "192.168.1.5", true, true},
        {kAddresses, "01.002.3.4", false, true},  // leading zeros: octal to the C library
        {kAddresses, "012.0.0.1", false, true},
        {kAddresses, "10.0.0.010", false, true},
        {kAddresses, "0.0.0.0", true, true},
        {kAddresses, "10.0.0.0/08", true, true},  // a prefix length is no octet: read alike by all
        {kAddresses, "255.255.255.255", true, true},
        {kAddresses, "256.1.1.1", false, false},
        {kAddresses, "1.2.3", false, false},
        {kAddresses, "1a2b3c4", true, true},      // a host name
        {kAddresses, "0xa000001", false, false},  // 10.0.0.1 to the C library
        {kAddresses, "017.0.0.0x1", false, false},
        {kAddresses, "0xa000001.", true, true},  // a name to look up
        {kAddresses, "1.2.3.4.", false, false},
        {kAddresses, "0001.2.3.4", false, false},
        {kAddresses, " 1.2.3.4", false, false},
        {kAddresses, "192.168.1.0/24", true, true},
        {kAddresses, "192.168.1.0/0", true, true},
        {kAddresses, "192.168.1.0/33", false, false},
        {kAddresses, "192.168.1.0/", false, false},
        {kAddresses, "192.168.1.0/24/1", false, false},
        {kAddresses, "10.0.0.1-10.0.0.9", true, true},
        {kAddresses, "10.0.0.9-10.0.0.10", true, true},
        {kAddresses, "10.0.0.10-10.0.0.9", false, false},
        {kAddresses, "010.0.0.1-10.0.0.9", false, true},
        {kAddresses, "10.0.0.1-", false, false},
        {kAddresses, "10.0.0.1--10.0.0.9", false, false},
        {kAddresses, "fd00::1", true, true},
        {kAddresses, "fd00::/8", true, true},
        {kAddresses, "fd00::/128", true, true},
        {kAddresses, "fd00::/129", false, false},
        {kAddresses, "::ffff:10.0.0.1", true, true},
        {kAddresses, "fd00:::1", false, false},
        {kAddresses, "host.example", true, true},
        {kAddresses, "my-host", true, true},
        {kAddresses, "-host", false, false},
        {kAddresses, "10.1", false, false},
        {kAddresses, "foo bar", false, false},
        {kAddresses, "any", true, true},
        {kAddresses, "Мой компьютер", true, true},
        {kAddresses, "Другие компьютеры", true, true},
        {kAddresses, "", false, false},
        {kProtocols, "TCP.any:80", true, true},
        {kProtocols, "udp.53:any", true, true},
        {kProtocols, "ANY.any:any", true, true},
        {kProtocols, "ICMP", true, true},
        {kProtocols, "icmp", true, true},
        {kProtocols, "ICMP.any:any", true, true},
        {kProtocols, "TCP.1024-65535:443", true, true},
        {kProtocols, "TCP.0:0", true, true},
        {kProtocols, "TCP.any: 80 ", true, true},
        {kProtocols, "TCP.any:443[10]", true, true},
        {kProtocols, "TCP.any:443[4095]", true, true},
        {kProtocols, "TCP.any:443[4096]", false, false},
        {kProtocols, "TCP.any:443[]", false, false},
        {kProtocols, "TCP.any:90-80", false, false},
        {kProtocols, "TCP.any:1-2-3", false, false},
        {kProtocols, "TCP.any:65536", false, false},
        {kProtocols, "TCP.any:80-", false, false},
        {kProtocols, "TCP.any", false, false},
        {kProtocols, "TCP:80", false, false},
        {kProtocols, "GRE.any:any", false, false},
        {kProtocols, "TCP.any:000080", false, true},
        {kProtocols, "TCP.any[2]:80", false, true},
        {kTimetables, "Ежедневно 09:00-18:00", true, true},
        {kTimetables, "Ежедневно 0:0-23:59", true, true},
        {kTimetables, "Ежедневно 18:00-09:00", true, true},
        {kTimetables, "Еженедельно 12:00-13:00 по Пн, Ср", true, true},
        {kTimetables, "Еженедельно 00:00-23:59 по Пн, Вт, Ср, Чт, Пт, Сб, Вс", true, true},
        {kTimetables, "Еженедельно 00:00-23:59", false, false},
        {kTimetables, "Еженедельно 00:00-23:59 по Mo", false, false},
        {kTimetables, "Еженедельно 00:00-23:59 по Пн, Mo", false, true},
        {kTimetables, "Ежедневно 24:00-23:59", false, false},
        {kTimetables, "Ежедневно 09:60-10:00", false, false},
        {kTimetables, "Ежедневно 123:00-17:00", false, false},
        {kTimetables, "09:00-18:00 Ежедневно", false, true},
        {kTimetables, "", false, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.text);
        // The console validators take QString, so the UTF-8 literals, Cyrillic included, are
        // converted here; the engine gets the raw bytes.
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(item_values::IsItemValue(c.itemtype, text), c.console);
        EXPECT_EQ(EngineReads(c.itemtype, c.text), c.engine);
        // This needs no parser: it holds the table itself to the subset rule, so a mistyped row
        // cannot quietly allow the console more than the engine.
        EXPECT_TRUE(!c.console || c.engine) << "the console would stage what the engine skips";
    }
}

TEST(ItemValuesTest, TheFormsFieldsAreCheckedOneByOne) {
    EXPECT_EQ(item_values::Ipv4Address("1.20.3.4"), rule_tools::ParseIpv4("1.20.3.4"));
    EXPECT_EQ(item_values::Ipv4Address("10.0.0.1"), 0x0a000001u);
    for (const char* text : {"", "1.2.3", "1.2.3.4.5", "1.2.3.-4", "1.2.3.4 ", "1.2.3.1000", "a.b.c.d"}) {
        EXPECT_FALSE(item_values::Ipv4Address(text)) << text;
        EXPECT_FALSE(rule_tools::ParseIpv4(text)) << text;
    }
    // Read by the engine as decimal, by the C library as octal (or not at all): never stored.
    for (const char* text : {"01.002.3.4", "012.0.0.1", "1.2.3.04", "00.0.0.0", "08.0.0.1", "1.2.3.010"}) {
        // Here the two disagree on purpose: ParseIpv4 takes these leading-zero forms and
        // Ipv4Address refuses them, so the console never stores text that could mean different
        // numbers to the engine and to the C library.
        EXPECT_FALSE(item_values::Ipv4Address(text)) << text;
        EXPECT_TRUE(rule_tools::ParseIpv4(text)) << text;
    }

    // Only 4, 64, 128 and 064 are accepted here. The loop requires just one direction: each
    // accepted length must also pass ParsePrefixLength with the bound 128.
    const std::vector<std::pair<const char*, bool>> prefixes = {
        {"4", true},    {"64", true},   {"128", true}, {"064", true},  {"0", false},   {"62", false},
        {"132", false}, {"256", false}, {"", false},   {"6 4", false}, {"+64", false}, {"x", false}};
    for (const auto& [text, valid] : prefixes) {
        EXPECT_EQ(item_values::IsIpv6PrefixLength(text), valid) << text;
        // Every prefix length offered is one the engine reads.
        EXPECT_TRUE(!valid || rule_tools::ParsePrefixLength(text, 128)) << text;
    }

    const std::vector<std::pair<const char*, bool>> ipv6 = {
        {"fd99::2", true},  {"::", true}, {"::ffff:1.2.3.4", true}, {"fd99::2/64", false},
        {"fd99::g", false}, {"", false},  {"1.2.3.4", false},       {"fd99::2%eth0", false}};
    for (const auto& [text, valid] : ipv6) EXPECT_EQ(item_values::IsIpv6Address(text), valid) << text;

    EXPECT_TRUE(item_values::IsIpv4Range("10.0.0.9", "10.0.0.10"));
    EXPECT_TRUE(item_values::IsIpv4Range("10.0.0.9", "10.0.0.9"));
    EXPECT_FALSE(item_values::IsIpv4Range("10.0.0.10", "10.0.0.9"));
    EXPECT_FALSE(item_values::IsIpv4Range("10.0.0.1", ""));
}

// The C library's reading of an IPv4 address (what inet_aton takes), in host order.
std::optional<quint32> CLibraryIpv4(const std::string& text) {
    in_addr address{};
    // inet_aton returns 0 for text it cannot read. It also takes the shorthand, octal and hex
    // forms, so this yields the C library's number rather than a strict dotted quad.
    if (inet_aton(text.c_str(), &address) == 0) return std::nullopt;
    // s_addr is in network byte order; ntohl gives the host-order number that ParseIpv4 returns,
    // so the two compare directly.
    return ntohl(address.s_addr);
}

// Whether the system resolver takes `text` for an address of its own, without asking any name service.
bool ResolverReadsAsNumber(const std::string& text) {
    addrinfo hints{};
    // AI_NUMERICHOST forbids any lookup, so getaddrinfo succeeds only when the text is itself a
    // numeric address to the resolver.
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* answer = nullptr;
    const int rc = getaddrinfo(text.c_str(), nullptr, &hints, &answer);
    // The list is freed whenever one came back; the answer rests only on the return code.
    if (answer != nullptr) freeaddrinfo(answer);
    return rc == 0;
}

// What the console stores is read alike by the engine and by the C library: each IPv4 address in it
// is the same number to both, and a host name is no number to the resolver, which looks it up.
TEST(ItemValuesTest, AnAddressTheConsoleStoresIsReadAlikeByTheEngineAndTheCLibrary) {
    // deadbeef and 0x1.example are stored as names. 0xa000001 is refused because inet_aton reads
    // it as a number, but with a trailing dot it is a name to look up.
    const std::vector<std::pair<const char*, bool>> cases = {
        // the value, and whether the console stores it
        {"10.0.0.1", true},
        {"0.0.0.0", true},
        {"255.255.255.255", true},
        {"100.20.3.0", true},
        {"192.168.100.200-192.168.100.250", true},
        {"172.16.0.0/12", true},
        {"host.example", true},
        {"deadbeef", true},
        {"0x1.example", true},
        {"0xa000001.", true},
        {"012.0.0.1", false},  // 10.0.0.1 to the C library, 12.0.0.1 to the engine
        {"10.0.0.010", false},
        {"08.0.0.1", false},  // no address to the C library
        {"010.0.0.1-10.0.0.9", false},
        {"010.0.0.0/8", false},
        {"0xa000001", false},
        {"017.0.0.0x1", false},
        {"0XA", false},
        {"1.0xff", false},
        {"0x7f.0x1", false},
        {"10.1", false},
        {"167772161", false},
    };
    for (const auto& [text, stored] : cases) {
        SCOPED_TRACE(text);
        const bool consoleStores = item_values::IsAddressValue(QString::fromUtf8(text));
        EXPECT_EQ(consoleStores, stored);
        // Only stored text must be read alike; a refused value needs no further check.
        if (!consoleStores) continue;
        const rule_tools::address_value_t engine = rule_tools::ParseAddressValue(text);
        EXPECT_NE(engine.kind, rule_tools::address_value_t::Kind::kInvalid) << "left out by the engine";
        // A value the engine keeps but does not read as kMatch is treated here as a name. The
        // resolver must not read it as a numeric host either, so it is looked up rather than taken
        // as a number.
        if (engine.kind != rule_tools::address_value_t::Kind::kMatch) {
            EXPECT_FALSE(ResolverReadsAsNumber(text));
            continue;
        }
        for (const QString& part : QString::fromUtf8(text).split(QRegularExpression("[-/]"))) {
            const std::optional<uint32_t> address = rule_tools::ParseIpv4(part.toStdString());
            if (address) {
                EXPECT_EQ(CLibraryIpv4(part.toStdString()), *address) << part.toStdString();
            }
        }
    }
}

// What a search text must be to become an address book at once: a value the address forms build, which
// the engine reads.
TEST(ItemValuesTest, TheAddressFormsBuildAddressesNetworksRangesAndIpv6Only) {
    // The forms build /24, /16 and /8 but not /25, and fd00::/64 but not /62 or /0. Names and the
    // special values are refused here even though the engine reads them.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"10.0.0.1", true},
        {"10.0.0.0/24", true},
        {"10.0.0.0/16", true},
        {"10.0.0.0/8", true},
        {"10.0.0.9-10.0.0.10", true},
        {"fd00::1", true},
        {"fd00::/64", true},
        {"10.0.0.0/25", false},
        {"10.0.0.10-10.0.0.9", false},
        {"fd00::/62", false},
        {"fd00::/0", false},
        {"any", false},
        {"Мой компьютер", false},
        {"example.org", false},
        {"10.0.0", false},
        {"", false},
        {"10.0.0.1-", false},
        {"10.0.0.1/24/8", false},
    };
    for (const auto& [text, built] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(item_values::IsFormAddressValue(QString::fromUtf8(text)), built);
        // Only one direction is required: whatever a form builds, the engine must read.
        EXPECT_TRUE(!built || EngineReads(item_values::kAddresses, text));
    }
}

// The times of the timetable form; a reversed window ("18:00-08:00") is a night, not an error.
TEST(ItemValuesTest, TimesOfDayAreHoursAndMinutesOfTheClock) {
    // Hours run from 0 to 23 and minutes from 0 to 59, with one or two digits each, as 8:5 shows.
    // Seconds, a missing colon, a sign or a letter are refused.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"00:00", true}, {"23:59", true}, {"8:5", true},    {"24:00", false},    {"12:60", false},
        {"1200", false}, {"", false},     {"-1:00", false}, {"12:00:00", false}, {"12:0a", false},
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(item_values::IsClockTime(text), valid) << text;
    // A reversed window is valid to both sides, while a weekly value without its day list is
    // refused, as in the first table.
    EXPECT_TRUE(item_values::IsTimetableValue(QStringLiteral("Ежедневно 18:00-08:00")));
    EXPECT_TRUE(EngineReads(item_values::kTimetables, "Ежедневно 18:00-08:00"));
    EXPECT_FALSE(item_values::IsTimetableValue(QStringLiteral("Еженедельно 00:00-23:59")));
}

// Ports to hide: the canonical text of one port or of an ordered range, 1-65535; it always makes a value
// that the engine reads with exactly those ports.
TEST(ItemValuesTest, PortRangesAreReadStrictlyAndWrittenFromTheirNumbers) {
    // Each input is paired with its canonical text, or with nullptr for refusal. Blanks around the
    // numbers are trimmed and leading zeros dropped, so 080 becomes 80. Port 0, ports above 65535,
    // a reversed range, signs and exponents are refused.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"8080", "8080"},   {" 8080 ", "8080"}, {"1024-2048", "1024-2048"}, {" 1024 - 2048 ", "1024-2048"},
        {"080", "80"},      {"1", "1"},         {"65535", "65535"},         {"7-7", "7-7"},
        {"0", nullptr},     {"0-80", nullptr},  {"65536", nullptr},         {"2048-1024", nullptr},
        {"1-2-3", nullptr}, {"80-", nullptr},   {"-80", nullptr},           {"", nullptr},
        {" ", nullptr},     {"80 81", nullptr}, {"+80", nullptr},           {"1e3", nullptr},
    };
    for (const auto& [text, canonical] : cases) {
        SCOPED_TRACE(text);
        const std::optional<QString> ports = item_values::PortRange(text);
        // When the verdict disagrees with the table, ASSERT ends the whole test before *ports is
        // read.
        ASSERT_EQ(ports.has_value(), canonical != nullptr);
        if (!ports) continue;
        EXPECT_EQ(*ports, canonical);
        // The canonical text, used as the TCP destination ports, must parse and give the same
        // ports that getRangePorts reads from the raw input. Canonicalising may change the text
        // but never the ports.
        const std::optional<rule_tools::Parsed_Protocol> parsed =
            rule_tools::ParseProtocol("TCP.any:" + ports->toStdString());
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->dst, rule_tools::getRangePorts(text));
    }
    // Unlike PortRange, Port accepts 0; it refuses numbers over 65535 and text that is not a
    // number.
    EXPECT_EQ(item_values::Port("0"), quint16(0));
    EXPECT_EQ(item_values::Port("65535"), quint16(65535));
    EXPECT_FALSE(item_values::Port("65536"));
    EXPECT_FALSE(item_values::Port("*"));
}

TEST(ItemValuesTest, NamesAreSingleLinesWithMoreThanBlanks) {
    EXPECT_TRUE(item_values::IsName("Офис"));
    // Empty and blank-only names are refused, since a name needs more than blanks.
    EXPECT_FALSE(item_values::IsName(""));
    EXPECT_FALSE(item_values::IsName("  "));
    // Each character here makes the text more than one line: the ASCII breaks, the Unicode
    // next-line, line and paragraph separators, and NUL.
    for (const char16_t breaker : {u'\n', u'\r', u'\v', u'\f', u'\u0085', u'\u2028', u'\u2029', u'\0'}) {
        const QString name = QStringLiteral("a") + QChar(breaker) + QStringLiteral("b");
        EXPECT_FALSE(item_values::IsSingleLine(name)) << int(breaker);
    }
}

}  // namespace
