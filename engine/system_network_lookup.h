#pragma once

#include "network_lookup.h"

// The real look-ups: getaddrinfo for names, getifaddrs for the computer's own addresses.
class SystemNetworkLookup : public NetworkLookup {
  public:
    // A name with more addresses than this is refused rather than cut short: a shortened list
    // would wrongly narrow an included name and wrongly widen a rule that excludes it.
    static constexpr size_t kMaxAddressesPerName = 64;

    std::optional<std::vector<rule_tools::ip_address_t>> ResolveName(const std::string& name) override;
    std::vector<rule_tools::ip_address_t> LocalAddresses() override;
};
