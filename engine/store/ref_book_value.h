#pragma once

#include <string>

// One reference-book item as the engine reads it.
struct RefBookValue {
    int id = -1;
    std::string value;
    std::string name;
    bool visible = false;
};
