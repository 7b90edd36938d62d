#pragma once

#include <string>

#include "zeltrak_status.h"

namespace zorv::crg {

// The white-space characters that checksum values and rule files ignore or split at.
inline bool IsCrgBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// A whole file's bytes as text (empty for an empty file).
ZeltrakStatus ReadTextFile(const std::string& path, const char* option, std::string& text);

}  // namespace zorv::crg
