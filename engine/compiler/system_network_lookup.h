#pragma once

#include <chrono>

#include "network_lookup.h"

// The real look-ups: getaddrinfo for names, getifaddrs for the computer's own addresses. One object
// serves one compilation.
class SystemNetworkLookup : public NetworkLookup {
  public:
    // A name with more addresses than this is refused rather than cut short: a shortened list
    // would wrongly narrow an included name and wrongly widen a rule that excludes it.
    static constexpr size_t kMaxAddressesPerName = 64;
    // A compilation waits at most about this long for name servers in all; later names count as
    // not resolving, so that a dead name server delays a rule update rather than stopping it.
    static constexpr std::chrono::seconds kLookupBudget{30};

    std::optional<std::vector<rule_tools::ip_address_t>> ResolveName(const std::string& name) override;
    std::vector<rule_tools::ip_address_t> LocalAddresses() override;

  private:
    std::chrono::steady_clock::duration spent_{0};
};
