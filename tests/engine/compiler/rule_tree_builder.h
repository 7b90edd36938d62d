#pragma once

#include <string>
#include <vector>

#include "compiled_rule_set.h"
#include "rule_set_input.h"

// Builds rule trees in memory for the compiler's tests: books get fresh ids, and the books nested
// inside them are registered in the input as the database reader would.
class RuleTreeBuilder {
  public:
    // A hidden item holding one value.
    RefBookValue Item(const std::string& value);
    // A named book holding `include` minus `exclude` (values or other books).
    RefBookValue Book(const std::string& name, BookKind kind, const std::vector<RefBookValue>& include,
                      const std::vector<RefBookValue>& exclude = {});

    // The leaf of a named book as the rule links it.
    RulesTreeLeaf Leaf(const RefBookValue& root) const;
    // Shorthand: a leaf for a new book of plain values.
    RulesTreeLeaf Values(BookKind kind, const std::vector<std::string>& include,
                         const std::vector<std::string>& exclude = {});

    RuleSetInput& Input() { return input_; }

  private:
    int nextId_ = 100;
    RuleSetInput input_;
};

// The lines a compilation wrote between the fixed head and "COMMIT" (rules only when compiled
// without the sensor hand-over), as one text.
std::string RuleLines(const std::string& restoreText);
