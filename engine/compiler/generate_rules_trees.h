#pragma once

#include <optional>

#include "rule_set_input.h"

struct sqlite3;

namespace rule_tools {

// Reads every enabled rule of `netMode` with the items it links and the books nested in them.
// nullopt when any query fails: a rule set is never compiled from a partial read.
std::optional<RuleSetInput> generate_rules_trees(sqlite3* db, int netMode);

}  // namespace rule_tools
