#pragma once

#include <string>

// One enabled, live rule of a network mode as the rule reader returns it.
struct RuleRow {
    std::string id;
    std::string action;
    int fwtype = 4;
};
