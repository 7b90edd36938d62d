#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// The value texts of reference-book items as the console checks them before anything is staged or sent.
// The engine reads these texts when it compiles the rule set and skips what it cannot read; a rule whose
// items of one kind are all skipped is not loaded at all, so a blocking filter would silently not block.
// Every text accepted here is therefore one that the engine reads (tests/console/objects hold both
// readers to the same table); the console is stricter where the engine is lenient.
namespace item_values {

// Reference-book item types.
inline constexpr int kAddresses = 0;
inline constexpr int kProtocols = 1;
inline constexpr int kTimetables = 2;

// Four decimal octets 0-255 joined by full stops and nothing else, none with a leading zero: the engine
// reads "012.0.0.1" as 12.0.0.1, the C library as 10.0.0.1, so such a text is refused rather than stored.
std::optional<quint32> Ipv4Address(const QString& text);
// An IPv6 address in any textual form inet_pton accepts, without a prefix length.
bool IsIpv6Address(const QString& text);
// The prefix lengths the IPv6 form offers: decimal digits, 1-128, a multiple of 4.
bool IsIpv6PrefixLength(const QString& text);
// Two IPv4 addresses, the first not above the last.
bool IsIpv4Range(const QString& first, const QString& last);
// An address value as the address forms build one: an IPv4 address, "A/N" with N 8, 16 or 24, a range
// "A-B" (A <= B), an IPv6 address with an optional prefix length of the IPv6 form.
bool IsFormAddressValue(const QString& text);
// A time of day of a timetable, "H:M": hours 0-23 and minutes 0-59, one or two digits each.
bool IsClockTime(const QString& text);

// A port "P" or a range "P1-P2" to hide or to match: decimal, 1-65535 each, blanks allowed around each
// number, P1 <= P2. The canonical text ("8080", "1024-2048") printed from the numbers, else nothing.
std::optional<QString> PortRange(const QString& text);
// One port as a connection shows it: decimal digits, 0-65535.
std::optional<quint16> Port(const QString& text);

// Whole item values, by type: "any", "Мой компьютер", "Другие компьютеры", an IPv4 address, "A/N" (N 0-32),
// a range "A-B" (A <= B), an IPv6 address with an optional "/N" (N 0-128), a host name as the engine looks
// one up (host_name::IsHostName).
bool IsAddressValue(const QString& text);
// "ICMP", or "PROTO.SRC:DST" with PROTO TCP, UDP, ICMP or ANY (any case) and each side "any" or a port or
// range 0-65535, optionally followed by "[N]" (N decimal, known filter bits only).
bool IsProtocolValue(const QString& text);
// "Ежедневно H:M-H:M", or "Еженедельно H:M-H:M по D, D, ..." with at least one day of Пн ... Вс; hours
// 0-23 and minutes 0-59, one or two digits each. An "Ежедневно" window may name days too (they change
// nothing); an "Еженедельно" one without days is no timetable at all to the engine.
bool IsTimetableValue(const QString& text);
bool IsItemValue(int itemtype, const QString& text);

// A text the server stores for a name or a value: one line, without NUL and line breaks of any kind.
bool IsSingleLine(const QString& text);
// A name to give a filter or a book: one line with something besides blanks.
bool IsName(const QString& text);

}  // namespace item_values
