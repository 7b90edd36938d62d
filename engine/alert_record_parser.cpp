/*
 * Reads one multi-line alert record into a NetRecord. Parse finds the "{rule id.action}" prefix,
 * then the "[Priority: " line. It takes the next line as the time-and-addresses line and the line
 * after as the protocol line. ParseTimeAndAddresses adds the year from the caller's current time.
 * Every failure is reported as a fixed error text in result.error, with no record set.
 */
#include "alert_record_parser.h"

#include <cstdio>

#include "packet_log_parser.h"

namespace alert_record {
namespace {

constexpr std::string_view kPriority = "[Priority: ";

// A number of 1 to `maxDigits` digits within [low, high].
std::optional<int> Number(std::string_view text, size_t maxDigits, int low, int high) {
    // The digit limit keeps value from overflowing, and an empty or non-digit text is refused,
    // e.g. "7" passes for 1..12 but "007" does not.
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
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view piece = text.substr(0, at);
    // The separator is consumed too, so repeated calls walk the text piece by piece.
    text.remove_prefix(at + 1);
    return piece;
}

std::string_view LineAt(std::string_view text, size_t start) {
    const size_t end = text.find('\n', start);
    // Without a '\n' the line runs to the end of the text.
    return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

// "MM/DD-HH:MM:SS.ffffff SRC -> DST": the time with the year added, and the two addresses.
const char* ParseTimeAndAddresses(std::string_view line, const std::tm& now, NetRecord& record) {
    const auto month = Take(line, '/');
    const auto day = Take(line, '-');
    const auto time = Take(line, '.');
    if (!month || !day || !time) return "time of the alert line is not MM/DD-HH:MM:SS.fraction";
    std::string_view clock = *time;
    const auto hours = Take(clock, ':');
    const auto minutes = Take(clock, ':');
    const auto m = Number(*month, 2, 1, 12);
    const auto d = Number(*day, 2, 1, 31);
    const auto h = hours ? Number(*hours, 2, 0, 23) : std::nullopt;
    const auto mi = minutes ? Number(*minutes, 2, 0, 59) : std::nullopt;
    // Seconds may reach 60, which lets a leap second through.
    const auto s = Number(clock, 2, 0, 60);
    if (!m || !d || !h || !mi || !s) return "time of the alert line is out of range";

    // The fraction runs up to the first blank; the source up to the next, then the arrow.
    if (!Take(line, ' ')) return "alert line has no source";
    // The fraction was dropped by the preceding Take; the source ends at the next blank and must
    // be followed by exactly "->" and a non-empty destination.
    const auto source = Take(line, ' ');
    const auto arrow = Take(line, ' ');
    if (!source || source->empty() || !arrow || *arrow != "->" || line.empty()) {
        return "alert line is not <source> -> <destination>";
    }
    // A month later than the current one is taken as last year's: with now in January, an alert
    // dated 12/31 gets the previous year.
    const int year = now.tm_year + 1900 - (*m > now.tm_mon + 1 ? 1 : 0);
    char timestamp[32];
    // The fields are range-checked to two digits and the year is four digits, so the text fits the
    // 32-byte buffer.
    snprintf(timestamp, sizeof timestamp, "%04d-%02d-%02d %02d:%02d:%02d", year, *m, *d, *h, *mi, *s);
    record.timestamp = timestamp;
    record.src = std::string(*source);
    record.dst = std::string(line);
    return nullptr;
}

}  // namespace

int ProtocolNumber(std::string_view name) {
    if (name == "ICMP") return 1;
    if (name == "UDP") return 17;
    if (name == "IPV6-ICMP") return 58;
    // IANA protocol numbers; any name not listed counts as 6, TCP.
    return 6;
}

ParseResult Parse(std::string_view record, const std::tm& now) {
    ParseResult result;
    const size_t open = record.find('{');
    const size_t close = open == std::string_view::npos ? open : record.find('}', open);
    // The '}' is searched only after the '{', so a stray '}' earlier does not match.
    if (close == std::string_view::npos) {
        result.error = "no {rule id.action} in the record";
        return result;
    }
    const auto prefix = packet_log::ParsePrefix(record.substr(open + 1, close - open - 1));
    if (!prefix) {
        result.error = "Error get rule id and action";
        return result;
    }
    // The search starts at the '}', so a "[Priority: " inside the prefix is not found.
    const size_t priority = record.find(kPriority, close);
    const size_t priorityEnd = priority == std::string_view::npos ? priority : record.find('\n', priority);
    if (priorityEnd == std::string_view::npos) {
        result.error = "no line after the \"[Priority: \" line";
        return result;
    }
    const size_t timeLineStart = priorityEnd + 1;
    const std::string_view timeLine = LineAt(record, timeLineStart);
    const size_t protocolLineStart = timeLineStart + timeLine.size() + 1;
    // If the time line ends the text without '\n', this start is size + 1 and the record is
    // refused; if it ends with '\n', the protocol line is empty and fails as "no protocol name".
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
    // A null error means success; only then are protocol, rule id and action filled in and the
    // record set.
    result.error = ParseTimeAndAddresses(timeLine, now, parsed);
    if (result.error) return result;
    parsed.protocol = ProtocolNumber(protocolName);
    parsed.rule_id = prefix->ruleId;
    parsed.action = prefix->action;
    result.record = std::move(parsed);
    return result;
}

}  // namespace alert_record
