#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rule_tools {

using uint128_t = unsigned __int128;

enum class IpFamily { kIpv4, kIpv6 };

// One IPv4 or IPv6 address as a number in host order (an IPv4 address in the low 32 bits), so that
// range and block arithmetic work on both families alike.
struct ip_address_t {
    IpFamily family = IpFamily::kIpv4;
    uint128_t value = 0;

    bool operator==(const ip_address_t& other) const {
        return family == other.family && value == other.value;
    }
};

// Exactly four decimal octets of one to three digits each, 0-255, nothing before or after. Short
// and hexadecimal forms are refused so that every tool reads the same address.
std::optional<uint32_t> ParseIpv4(std::string_view text);
// An IPv6 address in any textual form inet_pton accepts (no zone, no prefix).
std::optional<uint128_t> ParseIpv6(std::string_view text);
// A decimal prefix length from 0 to `maxLength`, digits only.
std::optional<int> ParsePrefixLength(std::string_view text, int maxLength);

std::string Ipv4ToString(uint32_t address);
std::string Ipv6ToString(uint128_t address);
std::string ToString(const ip_address_t& address);

constexpr int BitWidth(IpFamily family) {
    return family == IpFamily::kIpv4 ? 32 : 128;
}
// Largest address of a family.
uint128_t MaxAddress(IpFamily family);

}  // namespace rule_tools
