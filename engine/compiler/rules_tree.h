#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "ref_book_value.h"

// One reference-book item a rule points to, with the items linked inside it.
struct RulesTreeLeaf {
    RefBookValue root;
    std::vector<RefBookValue> include;  // link type 1, 4 or 16
    std::vector<RefBookValue> exclude;  // link type 2, 8 or 32
};

// One rule with everything it links to: the input of the compilation of that rule.
struct RulesTree {
    int id = 0;
    std::string action;
    int fwtype = 4;                 // 4: the network mode's default rule
    std::vector<RulesTreeLeaf> sf;  // source addresses (rule link type 64)
    std::vector<RulesTreeLeaf> df;  // destination addresses (128)
    std::vector<RulesTreeLeaf> pf;  // protocols (256)
    std::vector<RulesTreeLeaf> tt;  // timetables (512)
};

// The diagnostic dump: a "[RULE]" line, then one line per linked item and per child item.
std::ostream& operator<<(std::ostream& out, const RulesTree& tree);
