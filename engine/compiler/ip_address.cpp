/*
 * Converts IPv4 and IPv6 text to host-order integers and back, and parses prefix lengths, so
 * address arithmetic treats both families as plain numbers up to MaxAddress.
 */
#include "ip_address.h"

#include <arpa/inet.h>

#include <array>

namespace rule_tools {

std::optional<uint32_t> ParseIpv4(std::string_view text) {
    uint32_t address = 0;
    size_t pos = 0;
    for (int octet = 0; octet < 4; ++octet) {
        if (octet > 0) {
            if (pos >= text.size() || text[pos] != '.') return std::nullopt;
            ++pos;
        }
        unsigned value = 0;
        int digits = 0;
        // The three-digit cap ends an octet even when more digits follow, so "1234.0.0.0" fails at
        // the dot check instead of overflowing the value.
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 3) {
            value = value * 10 + static_cast<unsigned>(text[pos] - '0');
            ++pos;
            ++digits;
        }
        if (digits == 0 || value > 255) return std::nullopt;
        address = (address << 8) | value;
    }
    if (pos != text.size()) return std::nullopt;
    return address;
}

std::optional<uint128_t> ParseIpv6(std::string_view text) {
    // inet_pton wants a terminated string, so a NUL inside would end the text early; anything longer
    // than the longest form is not an address.
    constexpr size_t kLongestForm = 45;
    if (text.empty() || text.size() > kLongestForm || text.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    const std::string copy(text);
    std::array<unsigned char, 16> bytes{};
    if (inet_pton(AF_INET6, copy.c_str(), bytes.data()) != 1) return std::nullopt;
    uint128_t value = 0;
    // The 16 network-order bytes fold into one number, most significant byte first.
    for (unsigned char byte : bytes) value = (value << 8) | byte;
    return value;
}

std::optional<int> ParsePrefixLength(std::string_view text, int maxLength) {
    // Three digits suffice for 128; leading zeros are allowed, so "032" reads as 32.
    if (text.empty() || text.size() > 3) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > maxLength) return std::nullopt;
    return value;
}

std::string Ipv4ToString(uint32_t address) {
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xff) + "." +
           std::to_string((address >> 8) & 0xff) + "." + std::to_string(address & 0xff);
}

std::string Ipv6ToString(uint128_t address) {
    std::array<unsigned char, 16> bytes{};
    // Splits the number back into network-order bytes, the last byte taken from the lowest bits,
    // which is the layout inet_ntop reads.
    for (int i = 15; i >= 0; --i) {
        bytes[i] = static_cast<unsigned char>(address & 0xff);
        address >>= 8;
    }
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(AF_INET6, bytes.data(), text, sizeof(text));
    return text;
}

std::string ToString(const ip_address_t& address) {
    return address.family == IpFamily::kIpv4 ? Ipv4ToString(static_cast<uint32_t>(address.value))
                                             : Ipv6ToString(address.value);
}

uint128_t MaxAddress(IpFamily family) {
    // IPv4 tops out at 2^32-1 inside the same 128-bit type; IPv6 uses all 128 bits.
    return family == IpFamily::kIpv4 ? uint128_t{0xffffffffu} : ~uint128_t{0};
}

}  // namespace rule_tools
