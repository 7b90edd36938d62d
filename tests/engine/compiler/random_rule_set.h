#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "rule_set_input.h"
#include "rule_tree_builder.h"

// Seeded random rule sets for the generated checks: books of every kind with included and excluded
// items, books inside books, the reserved books, and rules linking them. With `hostile` set, a
// share of the values is invalid: reversed or out-of-range numbers, short forms, control
// characters and text that tries to become further restore lines (each carries "INJECT").
class RandomRuleSet {
  public:
    static constexpr const char* kInjectionMarker = "INJECT";

    RandomRuleSet(uint32_t seed, bool hostile);

    RuleSetInput Make(int rules);

  private:
    int Pick(int count);
    bool Chance(int percent);
    std::string Address();
    std::string Protocol();
    std::string Timetable();
    std::string Hostile();
    RefBookValue Book(BookKind kind, int depth);
    RulesTreeLeaf Leaf(BookKind kind);

    std::mt19937 random_;
    bool hostile_;
    RuleTreeBuilder builder_;
};
