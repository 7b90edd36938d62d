#pragma once

#include <optional>
#include <vector>

#include "book_walker.h"
#include "protocol_value.h"
#include "protocols_builder.h"

namespace rule_tools {

// Turns a rule's protocol books into summaries: each included value (one per filter bit) minus
// every excluded value. Each summary becomes one compiled rule.
class ProtocolResolver {
  public:
    explicit ProtocolResolver(const NestedBooks& books);

    // A rule without protocols gets one summary of every protocol. nullopt: the rule must not be
    // compiled (reason logged): an excluded value is not valid or cannot be taken out, or no
    // included value is left. An included value that is not valid is logged and skipped.
    std::optional<std::vector<Parsed_Protocol>> Resolve(int ruleId,
                                                        const std::vector<RulesTreeLeaf>& leaves) const;

    static Parsed_Protocol EveryProtocol();

  private:
    // The entries of one value with its exclusions taken out; nullopt as for Resolve.
    std::optional<std::vector<Parsed_Protocol>> TermEntries(int ruleId, const Parsed_Protocol& value,
                                                            const flat_term_t& term) const;

    BookWalker walker_;
};

}  // namespace rule_tools
