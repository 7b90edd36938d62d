/*
 * Turns the book links of one direction of a rule into address matches, each with its negations,
 * and into the exact IPv4 and IPv6 range sets these stand for. BookWalker first flattens the books
 * into terms. ItemMatches then parses each item, Negations turns each exclusion into matches, and
 * AddTerm subtracts them with CalculateRange. Local addresses and DNS answers are cached in
 * members, so one resolver shared across rules reads each of them once.
 */
#include "address_resolver.h"

#include "engine_log.h"
#include "text_tools.h"

namespace rule_tools {
namespace {

bool IsReserved(const RefBookValue& item, const char* name) {
    // A reserved item is recognised by its value, by its name when the value is empty, or by its
    // name when it is a named book.
    return item.value == name || (item.value.empty() && item.name == name) ||
           (item.visible && item.name == name);
}

address_match_t FixedMatch(address_match_t::Kind kind) {
    address_match_t match;
    match.kind = kind;
    return match;
}

address_match_t RangeMatch(const address_range_t& range, IpFamily family) {
    const auto kind =
        range.first == range.last ? address_match_t::Kind::kHost : address_match_t::Kind::kRange;
    return {kind, family, range.first, range.last, 0};
}

const IpFamily kFamilies[] = {IpFamily::kIpv4, IpFamily::kIpv6};

}  // namespace

bool direction_addresses_t::Covers(IpFamily family) const {
    if (unrestricted) return true;
    for (const address_term_t& term : terms) {
        if (term.match.AppliesTo(family)) return true;
    }
    return false;
}

AddressResolver::AddressResolver(NetworkLookup& network, const NestedBooks& books)
    : network_(network), walker_(books, BookKind::kAddresses, IsReservedBook) {}

bool AddressResolver::IsReservedBook(const RefBookValue& item) {
    // Only named books can be reserved, which is why BookWalker gives these books a term of their
    // own besides their members.
    return item.visible && (IsReserved(item, kThisComputer) || IsReserved(item, kOtherComputers));
}

std::optional<direction_addresses_t> AddressResolver::Resolve(int ruleId, const char* directionName,
                                                              const std::vector<RulesTreeLeaf>& leaves) {
    const flat_direction_t flat = walker_.Direction(ruleId, leaves);
    direction_addresses_t result;
    // A direction with no linked items keeps the default result, which is unrestricted.
    if (!flat.linked) return result;
    if (!flat.exclusionsComplete) {
        EngineLog::Error(
            "Rule %d: an excluded %s address book cannot be read whole, the rule is not compiled\n", ruleId,
            directionName);
        return std::nullopt;
    }
    result.unrestricted = false;
    // References that the walker could not walk count as invalid, so they steer the choice of
    // error message below.
    int invalid = flat.skipped;
    bool everything = false;
    for (const flat_term_t& term : flat.terms) {
        std::vector<address_match_t> negations;
        // The negations are gathered once per term and shared by every match the item yields; for
        // example, a DNS name with three answers gives three terms with the same negations.
        for (const auto& exclusion : term.exclusions) {
            const std::optional<std::vector<address_match_t>> excluded = Negations(ruleId, *exclusion);
            if (!excluded) {
                EngineLog::Error(
                    "Rule %d: excluded %s address item %d is not valid, the rule is not compiled\n", ruleId,
                    directionName, exclusion->item.id);
                return std::nullopt;
            }
            negations.insert(negations.end(), excluded->begin(), excluded->end());
        }
        const std::optional<std::vector<address_match_t>> matches = ItemMatches(ruleId, term.item);
        if (!matches) {
            EngineLog::Warning("Rule %d: skipping %s address item %d '%s'\n", ruleId, directionName,
                               term.item->id, Printable(term.item->value).c_str());
            ++invalid;
            continue;
        }
        for (const address_match_t& match : *matches) {
            // A plain "any" with nothing excluded makes the whole direction unrestricted, whatever
            // the other terms are.
            everything = everything || (match.kind == address_match_t::Kind::kAny && negations.empty());
            AddTerm(result, {match, negations});
        }
    }
    // A default-built value has `unrestricted` set, so the collected terms and ranges are dropped.
    if (everything) return direction_addresses_t{};
    if (result.terms.empty()) {
        // The messages are chosen in this order: invalid items first, then empty books, and
        // otherwise every term was taken away by its own exceptions.
        if (invalid > 0) {
            EngineLog::Error("Rule %d: no %s address item is valid, the rule is not compiled\n", ruleId,
                             directionName);
        } else if (flat.emptyBooks > 0) {
            EngineLog::Error("Rule %d: its %s address book is empty, the rule is not compiled\n", ruleId,
                             directionName);
        } else {
            EngineLog::Error("Rule %d: its %s addresses exclude every address, the rule is not compiled\n",
                             ruleId, directionName);
        }
        return std::nullopt;
    }
    return result;
}

void AddressResolver::AddTerm(direction_addresses_t& direction, const address_term_t& term) {
    for (const address_match_t& negation : term.negations) {
        // A negation of kind kAny removes every address, so the term could never match and is
        // dropped before any range is computed.
        if (negation.kind == address_match_t::Kind::kAny) return;  // excluded: every address
    }
    std::vector<address_range_t> ranges[2];
    for (IpFamily family : kFamilies) {
        std::vector<address_range_t> holes;
        for (const address_match_t& negation : term.negations) {
            const std::vector<address_range_t> hole = MatchRanges(negation, family);
            holes.insert(holes.end(), hole.begin(), hole.end());
        }
        // Slot 0 holds IPv4 and slot 1 holds IPv6, in the same layout as direction.ipv4 and
        // direction.ipv6 below.
        ranges[family == IpFamily::kIpv4 ? 0 : 1] = CalculateRange(MatchRanges(term.match, family), holes);
    }
    // An address its own exceptions take away whole would only give lines that never match.
    if (term.match.kind >= address_match_t::Kind::kHost && ranges[0].empty() && ranges[1].empty()) return;
    direction.terms.push_back(term);
    direction.ipv4.insert(direction.ipv4.end(), ranges[0].begin(), ranges[0].end());
    direction.ipv6.insert(direction.ipv6.end(), ranges[1].begin(), ranges[1].end());
}

std::optional<std::vector<address_match_t>> AddressResolver::ItemMatches(
    int ruleId, const std::optional<RefBookValue>& item) {
    // A term without an item stands for every value; it comes from a direction that lists only
    // exclusions.
    if (!item) return std::vector<address_match_t>{FixedMatch(address_match_t::Kind::kAny)};
    // Reserved names are checked before the text is parsed, so a book found by name still maps to
    // its fixed kind even when its value is empty.
    if (IsReserved(*item, kThisComputer)) {
        return std::vector<address_match_t>{FixedMatch(address_match_t::Kind::kThisComputer)};
    }
    if (IsReserved(*item, kOtherComputers)) {
        return std::vector<address_match_t>{FixedMatch(address_match_t::Kind::kOtherComputers)};
    }
    const address_value_t value = ParseAddressValue(item->value);
    switch (value.kind) {
        case address_value_t::Kind::kMatch:
            return std::vector<address_match_t>{value.match};
        case address_value_t::Kind::kDnsName: {
            // A failed lookup yields nullopt with no message here; the callers log the item as
            // skipped or refuse the rule.
            const std::optional<std::vector<ip_address_t>>& addresses = Lookup(item->value);
            if (!addresses) return std::nullopt;
            std::vector<address_match_t> hosts;
            for (const ip_address_t& address : *addresses) {
                // Each resolved address becomes a separate host match of its own family.
                hosts.push_back(
                    {address_match_t::Kind::kHost, address.family, address.value, address.value, 0});
            }
            return hosts;
        }
        case address_value_t::Kind::kInvalid:
            EngineLog::Warning("Rule %d: not a valid address: '%s' (%s)\n", ruleId,
                               Printable(item->value).c_str(), value.reason.c_str());
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::vector<address_match_t>> AddressResolver::Negations(int ruleId,
                                                                       const flat_exclusion_t& exclusion) {
    bool simple = true;
    // When no excluded term carries its own exceptions, each item's matches can be negated as they
    // stand.
    for (const flat_term_t& term : exclusion.terms) simple = simple && term.exclusions.empty();
    std::vector<address_match_t> negations;
    if (simple) {
        for (const flat_term_t& term : exclusion.terms) {
            const std::optional<std::vector<address_match_t>> matches = ItemMatches(ruleId, term.item);
            if (!matches) return std::nullopt;
            negations.insert(negations.end(), matches->begin(), matches->end());
        }
        return negations;
    }
    // A book that itself excludes something cannot be negated match by match: negate its exact set.
    for (IpFamily family : kFamilies) {
        for (const flat_term_t& term : exclusion.terms) {
            const std::optional<std::vector<address_range_t>> ranges = TermRanges(ruleId, term, family);
            if (!ranges) return std::nullopt;
            for (const address_range_t& range : *ranges) negations.push_back(RangeMatch(range, family));
        }
    }
    return negations;
}

std::optional<std::vector<address_range_t>> AddressResolver::TermRanges(int ruleId, const flat_term_t& term,
                                                                        IpFamily family) {
    const std::optional<std::vector<address_match_t>> matches = ItemMatches(ruleId, term.item);
    if (!matches) return std::nullopt;
    std::vector<address_range_t> holes;
    for (const auto& exclusion : term.exclusions) {
        // This recurses through Negations for books nested inside exceptions, so any failure at
        // any depth makes the whole term fail.
        const std::optional<std::vector<address_match_t>> negations = Negations(ruleId, *exclusion);
        if (!negations) return std::nullopt;
        for (const address_match_t& negation : *negations) {
            const std::vector<address_range_t> ranges = MatchRanges(negation, family);
            holes.insert(holes.end(), ranges.begin(), ranges.end());
        }
    }
    std::vector<address_range_t> included;
    for (const address_match_t& match : *matches) {
        const std::vector<address_range_t> ranges = MatchRanges(match, family);
        included.insert(included.end(), ranges.begin(), ranges.end());
    }
    return CalculateRange(included, holes);
}

std::vector<address_range_t> AddressResolver::MatchRanges(const address_match_t& match, IpFamily family) {
    // Fixed kinds apply to both families, while concrete matches give nothing for the other
    // family.
    if (!match.AppliesTo(family)) return {};
    switch (match.kind) {
        case address_match_t::Kind::kAny:
            return {WholeSpace(family)};
        case address_match_t::Kind::kThisComputer:
            return LocalRanges(family);
        case address_match_t::Kind::kOtherComputers:
            // Other computers are the whole space minus each local address of the family.
            return CalculateRange({WholeSpace(family)}, LocalRanges(family));
        case address_match_t::Kind::kHost:
            return {{match.first, match.first}};
        case address_match_t::Kind::kRange:
            return {{match.first, match.last}};
        case address_match_t::Kind::kPrefix:
            // The written address keeps its host bits, so the block is derived from it with those
            // bits cleared and then set.
            return {PrefixRange(match.first, match.prefix, family)};
    }
    return {};
}

std::vector<address_range_t> AddressResolver::LocalRanges(IpFamily family) {
    // The local addresses are read on first use and reused by every later rule.
    if (!local_) local_ = network_.LocalAddresses();
    std::vector<address_range_t> ranges;
    for (const ip_address_t& address : *local_) {
        if (address.family == family) ranges.push_back({address.value, address.value});
    }
    return ranges;
}

const std::optional<std::vector<ip_address_t>>& AddressResolver::Lookup(const std::string& name) {
    const auto found = names_.find(name);
    if (found != names_.end()) return found->second;
    // A failed lookup is stored as nullopt too, so a name is never asked again. The returned
    // reference stays valid because std::map does not move its elements when others are inserted.
    return names_.emplace(name, network_.ResolveName(name)).first->second;
}

}  // namespace rule_tools
