#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ip_address.h"

// What the rule compiler asks of the network around it: the addresses of DNS names and the
// computer's own addresses. Kept behind this interface so that the compiler itself stays pure.
class NetworkLookup {
  public:
    virtual ~NetworkLookup() = default;
    // Every address of `name`, IPv4 and IPv6, each once; nullopt when the name does not resolve
    // (the reason logged).
    virtual std::optional<std::vector<rule_tools::ip_address_t>> ResolveName(const std::string& name) = 0;
    // The addresses of all interfaces of this computer.
    virtual std::vector<rule_tools::ip_address_t> LocalAddresses() = 0;
};
