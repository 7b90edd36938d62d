#pragma once

// The lines of a checksum (CRG) file: "name=readable checksum", separated by LF.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check_sum.h"

namespace zorv::crg {

using CrgEntry = std::pair<std::string, CheckSum>;
using ValuesVec = std::vector<CrgEntry>;

// The name is every byte before the first '=', unchanged; the value is the rest, cut at the first
// NUL and then at the first CR or LF.
ZeltrakStatus ParseCrgEntry(std::string_view line, CrgEntry& entry);
// Appends one line without its LF; appends nothing and fails for an entry that would not read back
// as itself (a checksum that cannot be printed, a name holding '=', CR, LF or NUL).
ZeltrakStatus SerializeCrgEntry(const CrgEntry& entry, std::string& stream);
// All entries joined with LF, without a final LF; fails as a whole on the first bad entry.
ZeltrakStatus SerializeCrgEntries(const ValuesVec& values, std::string& text);
// Appends the entries of a text: LF ends a line, an empty remainder after the last LF is no line,
// and the first line that does not parse (an empty one included) stops the reading with its code.
ZeltrakStatus ParseCrgText(std::string_view text, ValuesVec& values);
// Finds the entry named `name` that ends a text: the last '=' must follow that name, and at least
// one byte must precede the name. entryOffset receives where the name starts.
ZeltrakStatus AdjustLastCrgEntryInMemTxt(const char* text, size_t length, std::string_view name,
                                         size_t& entryOffset);

}  // namespace zorv::crg
