#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rule_tools {

// Cuts `text` at every occurrence of `separator`, keeping the (possibly empty) pieces between two
// separators; the piece after the last separator is kept only when it is not empty, so "A-" gives
// one piece and "A--B" three.
std::vector<std::string> Split(std::string_view text, std::string_view separator);

// `text` without ASCII white space at either end. Bytes of UTF-8 sequences are never taken for
// white space, whatever the locale.
std::string TrimAsciiSpace(std::string_view text);

// `text` in ASCII upper case (other bytes unchanged).
std::string AsciiUpper(std::string_view text);

// `text` for one log line: control characters written as \xNN, so that a stored value cannot
// forge further lines.
std::string Printable(std::string_view text);

}  // namespace rule_tools
