/*
 * Classifies the text of an address item by trying fixed forms in order: "any", the two reserved
 * names, an IPv4 range, an address with a prefix length, a plain IPv4 or IPv6 address, and finally
 * a host name. A parser returning nullopt means "not this form" and lets the next form be tried. A
 * returned Invalid value stops the search and carries the reason.
 */
#include "address_value.h"

#include "host_name.h"
#include "text_tools.h"

namespace rule_tools {

// These exact texts are compared both with item values here and with book names in the resolver.
const char* const kThisComputer = "Мой компьютер";
const char* const kOtherComputers = "Другие компьютеры";

namespace {

address_value_t Match(address_match_t match) {
    address_value_t value;
    value.kind = address_value_t::Kind::kMatch;
    value.match = match;
    return value;
}

address_value_t Invalid(const std::string& reason) {
    address_value_t value;
    // The kind keeps its default kInvalid, so only the reason needs setting.
    value.reason = reason;
    return value;
}

address_value_t Fixed(address_match_t::Kind kind) {
    address_match_t match;
    match.kind = kind;
    return Match(match);
}

address_value_t Address(address_match_t::Kind kind, IpFamily family, uint128_t first, uint128_t last,
                        int prefix = 0) {
    return Match({kind, family, first, last, prefix});
}

std::optional<address_value_t> ParseRange(const std::string& text) {
    const std::vector<std::string> ends = Split(text, "-");
    // Anything other than exactly two parts, or ends that are not IPv4, is not a range. Such a
    // text falls through to the other forms, so a host name with a hyphen can still be accepted.
    if (ends.size() != 2) return std::nullopt;
    const std::optional<uint32_t> first = ParseIpv4(ends[0]);
    const std::optional<uint32_t> last = ParseIpv4(ends[1]);
    if (!first || !last) return std::nullopt;
    // Reversed ends are refused outright instead of being swapped.
    if (*first > *last) return Invalid("reversed range");
    return Address(address_match_t::Kind::kRange, IpFamily::kIpv4, *first, *last);
}

std::optional<address_value_t> ParsePrefix(const std::string& text) {
    const size_t slash = text.find('/');
    const std::string address = text.substr(0, slash);
    // This is only called when the text holds a slash, so `slash` is a real position.
    const std::string length = text.substr(slash + 1);
    if (const std::optional<uint32_t> v4 = ParseIpv4(address)) {
        const std::optional<int> prefix = ParsePrefixLength(length, 32);
        if (!prefix) return Invalid("invalid prefix length");
        // The written address is kept in both `first` and `last` with its host bits; PrefixRange
        // clears them later.
        return Address(address_match_t::Kind::kPrefix, IpFamily::kIpv4, *v4, *v4, *prefix);
    }
    if (const std::optional<uint128_t> v6 = ParseIpv6(address)) {
        const std::optional<int> prefix = ParsePrefixLength(length, 128);
        if (!prefix) return Invalid("invalid prefix length");
        return Address(address_match_t::Kind::kPrefix, IpFamily::kIpv6, *v6, *v6, *prefix);
    }
    return std::nullopt;
}

}  // namespace

address_value_t ParseAddressValue(const std::string& text) {
    if (text == "any") return Fixed(address_match_t::Kind::kAny);
    if (text == kThisComputer) return Fixed(address_match_t::Kind::kThisComputer);
    if (text == kOtherComputers) return Fixed(address_match_t::Kind::kOtherComputers);
    if (text.find('-') != std::string::npos) {
        // Only a parsed range returns here; "reversed range" stops the search as well, because it
        // is a returned value and not nullopt.
        if (std::optional<address_value_t> range = ParseRange(text)) return *range;
    }
    if (text.find('/') != std::string::npos) {
        if (std::optional<address_value_t> prefix = ParsePrefix(text)) return *prefix;
        // A slash is never valid in any later form, so a text with a bad prefix is refused here.
        return Invalid("not an address with a prefix length");
    }
    if (const std::optional<uint32_t> v4 = ParseIpv4(text)) {
        return Address(address_match_t::Kind::kHost, IpFamily::kIpv4, *v4, *v4);
    }
    if (const std::optional<uint128_t> v6 = ParseIpv6(text)) {
        return Address(address_match_t::Kind::kHost, IpFamily::kIpv6, *v6, *v6);
    }
    if (host_name::IsHostName(text)) {
        address_value_t value;
        value.kind = address_value_t::Kind::kDnsName;
        return value;
    }
    return Invalid("not an address, a range, a prefix or a host name");
}

}  // namespace rule_tools
