#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "address_range.h"
#include "address_value.h"
#include "book_walker.h"
#include "network_lookup.h"

namespace rule_tools {

// One alternative of a direction: the match, and every condition it must not meet.
struct address_term_t {
    address_match_t match;
    std::vector<address_match_t> negations;
};

// The addresses of one direction of a rule, as both emitters read them.
struct direction_addresses_t {
    bool unrestricted = true;           // no address condition at all
    std::vector<address_term_t> terms;  // alternatives, when restricted
    std::vector<address_range_t> ipv4;  // the exact set of addresses, by family
    std::vector<address_range_t> ipv6;

    // Whether lines of `family` can match: the direction is unrestricted or has a term for it.
    bool Covers(IpFamily family) const;
};

// The one place where address items become addresses, for the iptables lines and the sensor rules
// alike. Each DNS name is looked up once and the computer's own addresses are read once per
// compilation, however many rules use them.
class AddressResolver {
  public:
    AddressResolver(NetworkLookup& network, const NestedBooks& books);

    // nullopt: the rule must not be compiled (reason logged): an excluded item is not valid, or no
    // included item is left. An included item that is not valid is logged and skipped.
    std::optional<direction_addresses_t> Resolve(int ruleId, const char* directionName,
                                                 const std::vector<RulesTreeLeaf>& leaves);

    // The named books that stand for an address of their own.
    static bool IsReservedBook(const RefBookValue& item);

  private:
    // Adds an alternative with the exact addresses it stands for, unless it can never match.
    void AddTerm(direction_addresses_t& direction, const address_term_t& term);
    std::optional<std::vector<address_match_t>> ItemMatches(int ruleId,
                                                            const std::optional<RefBookValue>& item);
    std::optional<std::vector<address_match_t>> Negations(int ruleId, const flat_exclusion_t& exclusion);
    std::optional<std::vector<address_range_t>> TermRanges(int ruleId, const flat_term_t& term,
                                                           IpFamily family);
    std::vector<address_range_t> MatchRanges(const address_match_t& match, IpFamily family);
    // The computer's own addresses of one family, each as a range of one.
    std::vector<address_range_t> LocalRanges(IpFamily family);
    const std::optional<std::vector<ip_address_t>>& Lookup(const std::string& name);

    NetworkLookup& network_;
    BookWalker walker_;
    std::optional<std::vector<ip_address_t>> local_;
    std::map<std::string, std::optional<std::vector<ip_address_t>>> names_;
};

}  // namespace rule_tools
