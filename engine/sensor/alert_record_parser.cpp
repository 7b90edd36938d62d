/*
 * Parses one sensor alert record by finding landmarks rather than fixed lines. The braces give the
 * rule id and action through the packet-log prefix parser. The line after "[Priority: " gives the
 * time and addresses, and the line after that gives the protocol name. Numbers are checked digit
 * by digit against length and range limits, and addresses are printed again from their parsed
 * value, so only well-formed text reaches the record. Each failure returns a fixed message and no
 * record.
 */
#include "alert_record_parser.h"

#include <cstdio>

#include "ip_address.h"
#include "packet_log_parser.h"

namespace alert_record {
namespace {

constexpr std::string_view kPriority = "[Priority: ";

// A number of 1 to `maxDigits` digits within [low, high].
std::optional<int> Number(std::string_view text, size_t maxDigits, int low, int high) {
    // With the callers' limits of at most six digits, the running value stays far below the int
    // range.
    if (text.empty() || text.size() > maxDigits) return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high) return std::nullopt;
    return value;
}

// The piece before the first `separator`, removed from `text` together with the separator.
std::optional<std::string_view> Take(std::string_view& text, char separator) {
    const size_t at = text.find(separator);
    // Without the separator, the text is left unchanged and nothing is returned.
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view piece = text.substr(0, at);
    text.remove_prefix(at + 1);
    return piece;
}

std::string_view LineAt(std::string_view text, size_t start) {
    const size_t end = text.find('\n', start);
    // Without a newline the line runs to the end of the text; a start equal to the text size gives
    // an empty line.
    return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

bool IsLeapYear(int year) {
    // Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is already checked to lie in 1..12, so the index stays inside the table.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// An address as the sensor writes it, printed again from its numbers: "a.b.c.d", "a.b.c.d:port",
// an IPv6 address, or "[IPv6]:port". Anything else (another spelling, a stray byte) is no address.
std::optional<std::string> Endpoint(std::string_view text) {
    using rule_tools::Ipv4ToString;
    using rule_tools::Ipv6ToString;
    if (!text.empty() && text.front() == '[') {
        // Example: "[::1]:53" splits into the address "::1" and the port "53".
        const size_t close = text.find("]:");
        if (close == std::string_view::npos) return std::nullopt;
        const auto address = rule_tools::ParseIpv6(text.substr(1, close - 1));
        const auto port = Number(text.substr(close + 2), 5, 0, 65535);
        if (!address || !port) return std::nullopt;
        return "[" + Ipv6ToString(*address) + "]:" + std::to_string(*port);
    }
    // An unbracketed IPv6 address carries no port. Only when the text fails as IPv6 is it read as
    // IPv4, with an optional port after its first colon.
    if (const auto address = rule_tools::ParseIpv6(text)) return Ipv6ToString(*address);
    const size_t colon = text.find(':');
    const auto address = rule_tools::ParseIpv4(text.substr(0, colon));
    if (!address) return std::nullopt;
    // With no colon, the substring above was the whole text.
    if (colon == std::string_view::npos) return Ipv4ToString(*address);
    const auto port = Number(text.substr(colon + 1), 5, 0, 65535);
    if (!port) return std::nullopt;
    return Ipv4ToString(*address) + ":" + std::to_string(*port);
}

// "MM/DD-HH:MM:SS.ffffff SRC -> DST": the time with the year added, and the two addresses.
const char* ParseTimeAndAddresses(std::string_view line, const std::tm& now, NetRecord& record) {
    const auto month = Take(line, '/');
    const auto day = Take(line, '-');
    const auto time = Take(line, '.');
    const auto fraction = Take(line, ' ');
    if (!month || !day || !time || !fraction) {
        return "time of the alert line is not MM/DD-HH:MM:SS.fraction";
    }
    std::string_view clock = *time;
    const auto hours = Take(clock, ':');
    const auto minutes = Take(clock, ':');
    const auto m = Number(*month, 2, 1, 12);
    const auto h = hours ? Number(*hours, 2, 0, 23) : std::nullopt;
    const auto mi = minutes ? Number(*minutes, 2, 0, 59) : std::nullopt;
    const auto s = Number(clock, 2, 0, 59);
    if (!m || !h || !mi || !s || !Number(*fraction, 6, 0, 999999)) {
        return "time of the alert line is out of range";
    }
    // Example: now is January (tm_mon 0). An alert of month 12 gets last year, because 12 > 1; an
    // alert of month 1 gets this year.
    const int year = now.tm_year + 1900 - (*m > now.tm_mon + 1 ? 1 : 0);
    // The day is checked once the year is known, so 02/29 passes only in a leap year.
    const auto d = Number(*day, 2, 1, DaysInMonth(year, *m));
    if (!d) return "day of the alert line is not in its month";

    const auto source = Take(line, ' ');
    const auto arrow = Take(line, ' ');
    // The source ends at the first space and the arrow must follow it alone; the whole rest of the
    // line is the destination, so trailing text makes it fail as an address.
    if (!source || !arrow || *arrow != "->") return "alert line is not <source> -> <destination>";
    const std::optional<std::string> src = Endpoint(*source);
    const std::optional<std::string> dst = Endpoint(line);
    if (!src || !dst) return "source or destination of the alert line is not an address";
    char timestamp[6 * 11 + 6];  // room for any int in every field, though each was checked
    // Example: "12/07-21:32:15.123456" becomes "2024-12-07 21:32:15"; the fraction is checked but
    // not kept.
    snprintf(timestamp, sizeof timestamp, "%04d-%02d-%02d %02d:%02d:%02d", year, *m, *d, *h, *mi, *s);
    record.timestamp = timestamp;
    record.src = *src;
    record.dst = *dst;
    return nullptr;
}

}  // namespace

int ProtocolNumber(std::string_view name) {
    if (name == "ICMP") return 1;
    if (name == "UDP") return 17;
    if (name == "IPV6-ICMP") return 58;
    return 6;
}

ParseResult Parse(std::string_view record, const std::tm& now) {
    ParseResult result;
    const size_t open = record.find('{');
    // A missing '{' leaves close at npos too, so one test covers both braces.
    const size_t close = open == std::string_view::npos ? open : record.find('}', open);
    if (close == std::string_view::npos) {
        result.error = "no {rule id.action} in the record";
        return result;
    }
    // Only the text between the braces, such as "12.4", reaches the prefix parser.
    const auto prefix = packet_log::ParsePrefix(record.substr(open + 1, close - open - 1));
    if (!prefix) {
        result.error = "Error get rule id and action";
        return result;
    }
    // The search starts after the closing brace, so the rule text cannot supply a false match.
    const size_t priority = record.find(kPriority, close);
    const size_t priorityEnd = priority == std::string_view::npos ? priority : record.find('\n', priority);
    if (priorityEnd == std::string_view::npos) {
        result.error = "no line after the \"[Priority: \" line";
        return result;
    }
    const size_t timeLineStart = priorityEnd + 1;
    const std::string_view timeLine = LineAt(record, timeLineStart);
    // The +1 steps over the time line's newline. If the record ends with the time line, this start
    // is one past the size and the record is refused. A trailing newline instead leaves an empty
    // line, which fails on the protocol name.
    const size_t protocolLineStart = timeLineStart + timeLine.size() + 1;
    if (protocolLineStart > record.size()) {
        result.error = "no protocol line";
        return result;
    }
    const std::string_view protocolLine = LineAt(record, protocolLineStart);
    const std::string_view protocolName = protocolLine.substr(0, protocolLine.find(' '));
    if (protocolName.empty()) {
        result.error = "no protocol name";
        return result;
    }
    NetRecord parsed;
    // Time and addresses are parsed last, so the record is filled only when every earlier landmark
    // was found.
    result.error = ParseTimeAndAddresses(timeLine, now, parsed);
    if (result.error) return result;
    parsed.protocol = ProtocolNumber(protocolName);
    parsed.rule_id = prefix->ruleId;
    parsed.action = prefix->action;
    result.record = std::move(parsed);
    return result;
}

}  // namespace alert_record
