/*
 * Turns the tables of address texts into parsed addresses once, at construction, and then answers
 * ResolveName and LocalAddresses from them. Every call is counted: per name in one map and for
 * local reads in one counter. Lookups and LocalReads report those counts, so a test can check how
 * often the compiler asked.
 */
#include "fake_network_lookup.h"

#include <stdexcept>

namespace {

// IPv4 is tried before IPv6, and a text that is neither throws, so a typo in a test table fails
// the test at construction instead of being dropped quietly.
rule_tools::ip_address_t Address(const std::string& text) {
    if (const auto v4 = rule_tools::ParseIpv4(text)) return {rule_tools::IpFamily::kIpv4, *v4};
    if (const auto v6 = rule_tools::ParseIpv6(text)) return {rule_tools::IpFamily::kIpv6, *v6};
    throw std::invalid_argument("not an address in a test table: " + text);
}

}  // namespace

FakeNetworkLookup::FakeNetworkLookup(std::map<std::string, std::vector<std::string>> names,
                                     std::vector<std::string> local) {
    for (const auto& [name, addresses] : names) {
        for (const std::string& address : addresses) names_[name].push_back(Address(address));
    }
    for (const std::string& address : local) local_.push_back(Address(address));
}

FakeNetworkLookup FakeNetworkLookup::Standard() {
    return FakeNetworkLookup({{"intranet.example", {"10.1.1.1", "10.1.1.2", "fd00::1"}},
                              {"mail.example", {"192.0.2.25"}},
                              {"v6only.example", {"2001:db8::25"}}},
                             {"127.0.0.1", "192.168.1.10", "::1", "fe80::1"});
}

std::optional<std::vector<rule_tools::ip_address_t>> FakeNetworkLookup::ResolveName(const std::string& name) {
    // The count goes up before the table is searched, so names that do not resolve are counted
    // too.
    ++lookups_[name];
    const auto found = names_.find(name);
    if (found == names_.end()) return std::nullopt;
    return found->second;
}

std::vector<rule_tools::ip_address_t> FakeNetworkLookup::LocalAddresses() {
    ++localReads_;
    return local_;
}

int FakeNetworkLookup::Lookups(const std::string& name) const {
    const auto found = lookups_.find(name);
    // find is used rather than operator[], so asking about a name that was never looked up reports
    // 0 without adding it to the map.
    return found == lookups_.end() ? 0 : found->second;
}
