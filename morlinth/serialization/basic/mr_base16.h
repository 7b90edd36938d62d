#pragma once

#include <cstddef>
#include <cstdint>

#include "mr_status.h"

// Writes exactly 2 * srcSize upper-case hexadecimal digits, high nibble first, without a NUL.
MrStatus MrBase16Encode(const uint8_t* src, size_t srcSize, char* dst);
// Reads srcLen digits (0-9, A-F, a-f) into srcLen / 2 bytes; an odd length is a length error and
// any other character bad input (the bytes before it are already written).
MrStatus MrBase16Decode(const char* src, size_t srcLen, uint8_t* dst);
