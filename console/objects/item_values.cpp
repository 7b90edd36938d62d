/*
 * Checks item value texts with hand-written parsers: Decimal bounds every number, Ipv4Address and
 * IsIpv6Address (through inet_pton) read addresses, and the address, protocol and timetable checks
 * build on them, with IsItemValue choosing one by item type. No function keeps state beyond static
 * word lists and patterns. The form checks accept a narrower set than the whole-value checks:
 * IsFormAddressValue allows only /8, /16 or /24 for IPv4 and the IPv6 form's lengths, where
 * IsAddressValue takes any 0-32 or 0-128, the reserved book names and host names.
 */
#include "item_values.h"

#include <arpa/inet.h>

#include <QRegularExpression>
#include <QStringList>
#include <array>

#include "host_name.h"
#include "input_checks.h"

namespace item_values {

namespace {

// The reserved address book names, taken as whole address values by IsAddressValue.
const QString kThisComputer = QStringLiteral("Мой компьютер");
const QString kOtherComputers = QStringLiteral("Другие компьютеры");
// The filter bits that the intrusion-detection rules know.
constexpr uint kKnownFilterBits = 0xfff;
// Longer than the longest textual IPv6 address: not one.
constexpr int kLongestIpv6Text = 45;

// Empty text is not digits, so every caller refuses an empty number.
bool IsDigits(const QString& text) {
    if (text.isEmpty()) return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    }
    return true;
}

// Digits only, at most `maxValue`; a few more digits than the largest value are refused unread.
std::optional<uint> Decimal(const QString& text, uint maxValue, int maxDigits) {
    // The digit limit keeps toUInt away from texts too long for a uint; leading zeros pass, so
    // "0080" with five digits allowed reads as 80.
    if (!IsDigits(text) || text.size() > maxDigits) return std::nullopt;
    const uint value = text.toUInt();
    if (value > maxValue) return std::nullopt;
    return value;
}

std::optional<uint> PrefixLength(const QString& text, uint maxLength) {
    return Decimal(text, maxLength, 3);
}

// "any", or a port or range of ports 0-65535 with blanks around each number, as a protocol value's side.
bool IsPortSide(const QString& text) {
    // "any" is matched in any case.
    if (text.trimmed().compare(QLatin1String("any"), Qt::CaseInsensitive) == 0) return true;
    const QStringList ends = text.split(QLatin1Char('-'));
    // A single number is both ends: "80" splits to one part and is read as 80-80, while "90-80" is
    // refused below.
    if (ends.size() > 2) return false;
    const std::optional<uint> first = Decimal(ends.first().trimmed(), 65535, 5);
    const std::optional<uint> last = Decimal(ends.last().trimmed(), 65535, 5);
    return first && last && *first <= *last;
}

bool IsProtocolWord(const QString& word) {
    static const QStringList words{"TCP", "UDP", "ICMP", "ANY"};
    return words.contains(word, Qt::CaseInsensitive);
}

bool IsDayList(const QString& text) {
    static const QStringList days{"Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс"};
    const QStringList words = text.split(QLatin1Char(','));
    // A trailing or doubled comma leaves an empty word, which is no day, so the list is refused.
    for (const QString& word : words) {
        if (!days.contains(word.trimmed())) return false;
    }
    return true;
}

}  // namespace

std::optional<quint32> Ipv4Address(const QString& text) {
    const QStringList octets = text.split(QLatin1Char('.'));
    if (octets.size() != 4) return std::nullopt;
    quint32 address = 0;
    for (const QString& octet : octets) {
        const std::optional<uint> value = Decimal(octet, 255, 3);
        // The leading-zero test applies only to octets of two or three digits, so "0" is taken and
        // "00" or "012" refused.
        if (!value || (octet.size() > 1 && octet.startsWith(QLatin1Char('0')))) return std::nullopt;
        address = (address << 8) | *value;
    }
    return address;
}

bool IsIpv6Address(const QString& text) {
    if (text.isEmpty() || text.size() > kLongestIpv6Text) return false;
    for (const QChar c : text) {
        // Anything outside ASCII is refused before toLatin1, which would turn such characters into
        // question marks.
        if (c.unicode() > 0x7f) return false;
    }
    std::array<unsigned char, 16> bytes{};
    return inet_pton(AF_INET6, text.toLatin1().constData(), bytes.data()) == 1;
}

bool IsIpv6PrefixLength(const QString& text) {
    const std::optional<uint> length = PrefixLength(text, 128);
    // "64" passes; "0", "62" and "129" do not.
    return length && *length >= 1 && *length % 4 == 0;
}

bool IsIpv4Range(const QString& first, const QString& last) {
    const std::optional<quint32> from = Ipv4Address(first);
    const std::optional<quint32> to = Ipv4Address(last);
    return from && to && *from <= *to;
}

bool IsFormAddressValue(const QString& text) {
    if (Ipv4Address(text) || IsIpv6Address(text)) return true;
    const QStringList range = text.split(QLatin1Char('-'));
    // A text with one hyphen is judged only as an IPv4 range, never as a prefix.
    if (range.size() == 2) return IsIpv4Range(range[0], range[1]);
    const QStringList prefix = text.split(QLatin1Char('/'));
    if (prefix.size() != 2) return false;
    // The IPv4 length is matched as exact text, so "08" or "32" is refused.
    if (Ipv4Address(prefix[0]))
        return prefix[1] == QLatin1String("24") || prefix[1] == QLatin1String("16") ||
               prefix[1] == QLatin1String("8");
    return IsIpv6Address(prefix[0]) && IsIpv6PrefixLength(prefix[1]);
}

bool IsClockTime(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(':'));
    return parts.size() == 2 && Decimal(parts[0], 23, 2) && Decimal(parts[1], 59, 2);
}

std::optional<QString> PortRange(const QString& text) {
    const QStringList ends = text.split(QLatin1Char('-'));
    if (ends.size() > 2) return std::nullopt;
    const std::optional<uint> first = Decimal(ends.first().trimmed(), 65535, 5);
    const std::optional<uint> last = Decimal(ends.last().trimmed(), 65535, 5);
    if (!first || !last || *first < 1 || *first > *last) return std::nullopt;
    if (ends.size() == 1) return QString::number(*first);
    return QString::number(*first) + QLatin1Char('-') + QString::number(*last);
}

std::optional<quint16> Port(const QString& text) {
    const std::optional<uint> port = Decimal(text, 65535, 5);
    if (!port) return std::nullopt;
    return static_cast<quint16>(*port);
}

bool IsSingleLine(const QString& text) {
    return input_checks::IsSingleLineText(text);
}

bool IsName(const QString& text) {
    return input_checks::IsName(text);
}

bool IsAddressValue(const QString& text) {
    if (text == QLatin1String("any") || text == kThisComputer || text == kOtherComputers) return true;
    if (Ipv4Address(text) || IsIpv6Address(text)) return true;
    const QStringList range = text.split(QLatin1Char('-'));
    // Only when both halves are IPv4 addresses is the text judged as a range; otherwise it falls
    // through to the prefix and host-name checks.
    if (range.size() == 2 && Ipv4Address(range[0]) && Ipv4Address(range[1]))
        return IsIpv4Range(range[0], range[1]);
    const int slash = text.indexOf(QLatin1Char('/'));
    if (slash >= 0) {
        const QString address = text.left(slash);
        const QString length = text.mid(slash + 1);
        if (Ipv4Address(address)) return PrefixLength(length, 32).has_value();
        return IsIpv6Address(address) && PrefixLength(length, 128);
    }
    // Anything not read above is judged as a host name.
    return host_name::IsHostName(text.toStdString());
}

bool IsProtocolValue(const QString& text) {
    // Bare "ICMP", in any case, needs no ports.
    if (text.compare(QLatin1String("ICMP"), Qt::CaseInsensitive) == 0) return true;
    QString value = text;
    static const QRegularExpression filter(QStringLiteral("\\[([0-9]{1,4})\\]$"));
    const QRegularExpressionMatch bits = filter.match(value);
    // For "TCP.any:80[3]" the "[3]" is removed, leaving "TCP.any:80" to split at its first full
    // stop into the word and the two sides.
    if (bits.hasMatch()) {
        if (bits.captured(1).toUInt() > kKnownFilterBits) return false;
        value.chop(bits.capturedLength());
    }
    const int dot = value.indexOf(QLatin1Char('.'));
    if (dot < 0 || !IsProtocolWord(value.left(dot))) return false;
    const QStringList sides = value.mid(dot + 1).split(QLatin1Char(':'));
    return sides.size() == 2 && IsPortSide(sides[0]) && IsPortSide(sides[1]);
}

bool IsTimetableValue(const QString& text) {
    static const QRegularExpression form(QStringLiteral(
        "^(Ежедневно|Еженедельно) ([0-9]{1,2}:[0-9]{1,2})-([0-9]{1,2}:[0-9]{1,2})(?: по (.+))?$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch() || !IsClockTime(match.captured(2)) || !IsClockTime(match.captured(3))) return false;
    const QString days = match.captured(4);
    // Without days only "Ежедневно" counts, e.g. "Ежедневно 8:00-17:30"; "Еженедельно 8:00-17:30
    // по Пн, Пт" needs its list.
    if (days.isEmpty()) return match.captured(1) == QStringLiteral("Ежедневно");
    return IsDayList(days);
}

bool IsItemValue(int itemtype, const QString& text) {
    switch (itemtype) {
        case kAddresses:
            return IsAddressValue(text);
        case kProtocols:
            return IsProtocolValue(text);
        case kTimetables:
            return IsTimetableValue(text);
        // Any other item type has no valid value.
        default:
            return false;
    }
}

}  // namespace item_values
