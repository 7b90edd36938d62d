#pragma once

#include <vector>

#include "nested_books.h"
#include "rules_tree.h"

// Everything one compilation reads from the database: the rule trees of a network mode, in the
// order of the rule reader, and the books nested inside the books they link.
struct RuleSetInput {
    std::vector<RulesTree> trees;
    NestedBooks books;
};
