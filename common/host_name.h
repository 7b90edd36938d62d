#pragma once

#include <string_view>

// Host names in address books: the console stores only what this check passes, and the engine looks up
// only what it passes, so that no rule is stored with a name that the engine would leave out.
namespace host_name {

// Letters, digits and hyphens in dot-separated labels of 1-63 characters (no hyphen at either end), at
// most 253 characters, an optional final dot, and a last label that is not all digits (so that a short
// numeric form such as "10.1" is no name); never a text that the C library would read as an IPv4 number
// ("0xa000001", "017.0.0.0x1") instead of looking it up.
bool IsHostName(std::string_view text);

}  // namespace host_name
