#pragma once

#include <string>

#include "rule_set_input.h"

// Large rule sets for the compiler and rule-application benchmarks: rules whose source books hold 1 to 50
// addresses, each rule with a destination of this computer, one protocol and, for every fourth rule, a
// timetable. The same count always gives the same rules.
namespace synthetic_rules {

// The network mode the rules belong to.
inline constexpr int kNetMode = 1;

RuleSetInput MakeRules(int count);

// SQL that stores the rules in a shipped configuration database, with their books and links, and makes
// their network mode the current one.
std::string StoreRulesSql(const RuleSetInput& rules);

}  // namespace synthetic_rules
