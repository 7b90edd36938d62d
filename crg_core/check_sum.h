#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "crg_alg.h"

namespace zorv::crg {

// Byte size of a legacy checksum (no algorithm stated).
inline constexpr size_t kOldCrgSize = 4;

struct CheckSum {
    std::vector<uint8_t> crg_;  // significant bytes; empty = no checksum
    CrgSystemTypes alg_ = kCrgSystemAutoDetect;
};

// Equal when the left side holds bytes, the algorithms agree (or either is unstated) and the bytes
// are the same; an empty left side never equals anything.
bool operator==(const CheckSum& a, const CheckSum& b);
bool operator!=(const CheckSum& a, const CheckSum& b);

// Reads "NAME:HEX" (blanks anywhere in the value ignored) or a legacy 8-digit value, whose text
// gives the bytes in reverse order. checksum is changed only on success.
ZeltrakStatus ParseReadableCrg(std::string_view text, CheckSum& checksum);
// Appends the readable form that ParseReadableCrg reads back to the same checksum.
ZeltrakStatus PrintReadableCrg(const CheckSum& checksum, std::string& text);
ZeltrakStatus PrintReadableCrg(const CrgAlg& alg, const uint8_t* bytes, std::string& text);
// The readable form of alg's significant bytes into a caller's buffer (the size protocol of text_out.h).
ZeltrakStatus MakeReadableCrg(const CrgAlg* alg, const uint8_t* bytes, char* buffer, size_t* size);

}  // namespace zorv::crg
