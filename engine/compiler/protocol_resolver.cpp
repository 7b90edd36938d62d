/*
 * Resolves a rule's protocol leaves into protocol summaries. The book walker flattens the protocol
 * books into terms, each an included item with the exclusions that apply to it. Each included
 * value is split per filter bit and fed to a protocols_builder, then every excluded value is cut
 * out of it. This recurses, because an excluded term carries exclusions of its own. An invalid
 * included item is skipped with a warning, while any failure on the excluded side stops the rule.
 */
#include "protocol_resolver.h"

#include <sstream>

#include "engine_log.h"
#include "text_tools.h"
#include "trace_switch.h"

namespace rule_tools {
namespace {

void TraceSummaries(const std::vector<Parsed_Protocol>& summaries) {
    // The dump is built only when tracing is on, so an ordinary compilation does no work streaming
    // summaries.
    if (!TraceSwitch::Enabled()) return;
    std::ostringstream dump;
    for (const Parsed_Protocol& summary : summaries) dump << summary << "\n";
    EngineLog::Trace("RAW protocols: \n%s", dump.str().c_str());
}

// A value with several filter bits becomes one entry per bit, in the fixed order of the bits.
std::vector<Parsed_Protocol> SplitFilters(const Parsed_Protocol& protocol) {
    // A value without filter bits stays whole; filter 0x3 gives two entries, bit 0x1 then 0x2, in
    // the order of SnortFilterValues.
    if (protocol.snortFilter == 0) return {protocol};
    std::vector<Parsed_Protocol> entries;
    for (uint32_t bit : SnortFilterValues) {
        if (protocol.snortFilter & bit) {
            Parsed_Protocol single = protocol;
            single.snortFilter = bit;
            entries.push_back(single);
        }
    }
    return entries;
}

}  // namespace

ProtocolResolver::ProtocolResolver(const NestedBooks& books)
    : walker_(books, BookKind::kProtocols, [](const RefBookValue&) { return false; }) {}

Parsed_Protocol ProtocolResolver::EveryProtocol() {
    return {kAnyProtocol, kAnyPort, kAnyPort, 0};
}

std::optional<std::vector<Parsed_Protocol>> ProtocolResolver::Resolve(
    int ruleId, const std::vector<RulesTreeLeaf>& leaves) const {
    const flat_direction_t flat = walker_.Direction(ruleId, leaves);
    // No protocol link at all means the rule is not narrowed by protocol.
    if (!flat.linked) return std::vector<Parsed_Protocol>{EveryProtocol()};
    // Exclusions must be known whole before anything is taken out, so an excluded book that was
    // only partly read stops the rule.
    if (!flat.exclusionsComplete) {
        EngineLog::Error(
            "Rule %d: an excluded protocol book cannot be read whole, the rule is not compiled\n", ruleId);
        return std::nullopt;
    }
    // Items the walker already skipped count as invalid too; this count picks the log message when
    // nothing is left.
    int invalid = flat.skipped;
    std::vector<Parsed_Protocol> summaries;
    for (const flat_term_t& term : flat.terms) {
        // A term with no item starts from every protocol, so only its exclusions narrow it.
        std::optional<Parsed_Protocol> value = EveryProtocol();
        if (term.item) {
            value = ParseProtocol(term.item->value);
            if (!value) {
                EngineLog::Warning("Rule %d: skipping protocol item %d '%s'\n", ruleId, term.item->id,
                                   Printable(term.item->value).c_str());
                ++invalid;
                continue;
            }
        }
        const std::optional<std::vector<Parsed_Protocol>> entries = TermEntries(ruleId, *value, term);
        if (!entries) return std::nullopt;
        summaries.insert(summaries.end(), entries->begin(), entries->end());
    }
    TraceSummaries(summaries);
    // The message names the first cause that applies: invalid items, then empty books, otherwise
    // exclusions that removed everything.
    if (summaries.empty()) {
        if (invalid > 0) {
            EngineLog::Error("Rule %d: no protocol item is valid, the rule is not compiled\n", ruleId);
        } else if (flat.emptyBooks > 0) {
            EngineLog::Error("Rule %d: its protocol book is empty, the rule is not compiled\n", ruleId);
        } else {
            EngineLog::Error("Rule %d: its protocols exclude every protocol, the rule is not compiled\n",
                             ruleId);
        }
        return std::nullopt;
    }
    return summaries;
}

std::optional<std::vector<Parsed_Protocol>> ProtocolResolver::TermEntries(int ruleId,
                                                                          const Parsed_Protocol& value,
                                                                          const flat_term_t& term) const {
    protocols_builder builder;
    for (const Parsed_Protocol& entry : SplitFilters(value)) builder.extend(entry);
    for (const auto& exclusion : term.exclusions) {
        for (const flat_term_t& excludedTerm : exclusion->terms) {
            // An excluded value that does not parse stops the rule instead of being skipped,
            // because skipping it would keep traffic the rule meant to leave out.
            const std::optional<Parsed_Protocol> excluded = ParseProtocol(excludedTerm.item->value);
            if (!excluded) {
                EngineLog::Error(
                    "Rule %d: excluded protocol item %d '%s' is not valid, the rule is not compiled\n",
                    ruleId, excludedTerm.item->id, Printable(excludedTerm.item->value).c_str());
                return std::nullopt;
            }
            // The excluded value's own exclusions are taken out of it first, so a hole may be
            // narrower than the excluded item.
            const std::optional<std::vector<Parsed_Protocol>> holes =
                TermEntries(ruleId, *excluded, excludedTerm);
            if (!holes) return std::nullopt;
            for (const Parsed_Protocol& hole : *holes) {
                // When shrink reports false, the hole cannot be cut from the entries built so far,
                // and the rule is not compiled at all.
                if (!builder.shrink(hole)) {
                    EngineLog::Error(
                        "Rule %d: excluded protocol item %d '%s' cannot be taken out of the rule's "
                        "protocols, "
                        "the rule is not compiled\n",
                        ruleId, excludedTerm.item->id, Printable(excludedTerm.item->value).c_str());
                    return std::nullopt;
                }
            }
        }
    }
    return builder.build();
}

}  // namespace rule_tools
