/*
 * Implements NetworkLookup with system calls. ResolveName asks getaddrinfo within a time budget
 * that spent_ accumulates over every call of one object. LocalAddresses lists interface addresses
 * through getifaddrs. Both turn socket addresses into host-order ip_address_t values with
 * FromSockaddr, drop other families and remove duplicates, keeping the first-seen order.
 */
#include "system_network_lookup.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine_log.h"

using rule_tools::ip_address_t;
using rule_tools::IpFamily;
using rule_tools::uint128_t;

namespace {

// Addresses other than IPv4 and IPv6 give nullopt, and callers skip them.
std::optional<ip_address_t> FromSockaddr(const sockaddr* address) {
    if (address == nullptr) return std::nullopt;
    if (address->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        return ip_address_t{IpFamily::kIpv4, ntohl(v4->sin_addr.s_addr)};
    }
    if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        uint128_t value = 0;
        // The sixteen bytes are folded in most significant first, so ::1 gives the value 1.
        for (unsigned char byte : v6->sin6_addr.s6_addr) value = (value << 8) | byte;
        return ip_address_t{IpFamily::kIpv6, value};
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<ip_address_t>> SystemNetworkLookup::ResolveName(const std::string& name) {
    // The budget is checked before each call, so the call that crosses it still finishes. For
    // example, 25 s spent plus a 10 s look-up gives 35 s, and every later name then fails without
    // a query.
    if (spent_ >= kLookupBudget) {
        EngineLog::Warning("Invalid DNS: %s (no time left for name look-ups)\n", name.c_str());
        return std::nullopt;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Asking for one socket type keeps getaddrinfo from listing each address once per type.
    // Duplicates can still come back, hence the check below.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* answer = nullptr;
    const auto start = std::chrono::steady_clock::now();
    const int rc = getaddrinfo(name.c_str(), nullptr, &hints, &answer);
    spent_ += std::chrono::steady_clock::now() - start;
    if (rc != 0) {
        // EAI_SYSTEM means the cause is in errno rather than in the return code.
        EngineLog::Warning("getaddrinfo: %s\n", rc == EAI_SYSTEM ? strerror(errno) : gai_strerror(rc));
        EngineLog::Warning("Invalid DNS: %s\n", name.c_str());
        return std::nullopt;
    }
    std::vector<ip_address_t> addresses;
    for (const addrinfo* entry = answer; entry != nullptr; entry = entry->ai_next) {
        const std::optional<ip_address_t> address = FromSockaddr(entry->ai_addr);
        if (address && std::find(addresses.begin(), addresses.end(), *address) == addresses.end()) {
            addresses.push_back(*address);
        }
    }
    freeaddrinfo(answer);
    // An answer that holds only addresses of other families counts as no address.
    if (addresses.empty() || addresses.size() > kMaxAddressesPerName) {
        EngineLog::Warning("Invalid DNS: %s (%zu addresses)\n", name.c_str(), addresses.size());
        return std::nullopt;
    }
    return addresses;
}

std::vector<ip_address_t> SystemNetworkLookup::LocalAddresses() {
    ifaddrs* interfaces = nullptr;
    // A failure gives an empty list, which callers cannot tell apart from a computer without
    // addresses.
    if (getifaddrs(&interfaces) == -1) {
        EngineLog::Warning("getifaddrs: %s\n", strerror(errno));
        return {};
    }
    std::vector<ip_address_t> addresses;
    for (const ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next) {
        const std::optional<ip_address_t> address = FromSockaddr(entry->ifa_addr);
        if (!address) continue;
        EngineLog::Info("interface:\t%s,\taddress: %s\n", entry->ifa_name,
                        rule_tools::ToString(*address).c_str());
        if (std::find(addresses.begin(), addresses.end(), *address) == addresses.end()) {
            addresses.push_back(*address);
        }
    }
    freeifaddrs(interfaces);
    return addresses;
}
