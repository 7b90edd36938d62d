#pragma once

#include <map>
#include <string>
#include <vector>

#include "network_lookup.h"

// A network answered from tables: names with their addresses (a name not in the table does not
// resolve) and the computer's own addresses. Counts look-ups, so that tests see each name asked once.
class FakeNetworkLookup : public NetworkLookup {
  public:
    FakeNetworkLookup(std::map<std::string, std::vector<std::string>> names, std::vector<std::string> local);
    // The table every compiler test shares.
    static FakeNetworkLookup Standard();

    std::optional<std::vector<rule_tools::ip_address_t>> ResolveName(const std::string& name) override;
    std::vector<rule_tools::ip_address_t> LocalAddresses() override;

    int Lookups(const std::string& name) const;
    int LocalReads() const { return localReads_; }

  private:
    std::map<std::string, std::vector<rule_tools::ip_address_t>> names_;
    std::vector<rule_tools::ip_address_t> local_;
    std::map<std::string, int> lookups_;
    int localReads_ = 0;
};
