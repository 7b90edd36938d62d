#pragma once

// Checks of bytes against an expected checksum. A legacy expected value (no algorithm stated)
// matches when either the GOSTv2 or the GOSTv1 checksum equals it.

#include <cstddef>
#include <cstdint>

#include "calculator.h"
#include "check_sum.h"

namespace zorv::crg {

// 0 when the checksum of the block equals expected, kZeltrakCorrupted when it differs; actual
// receives the checksum computed last.
ZeltrakStatus CheckMemCrg(const uint8_t* data, size_t length, const CheckSum& expected,
                          Calculator& calculator);
ZeltrakStatus CheckMemCrg(const uint8_t* data, size_t length, const CheckSum& expected,
                          Calculator& calculator, CheckSum& actual);
// The same for a file's contents.
ZeltrakStatus CheckFileCrg(const char* path, const CheckSum& expected, Calculator& calculator,
                           CheckSum& actual);
// The checksum of a file's contents with the calculator's current algorithm.
ZeltrakStatus ComputeFileCrg(const char* path, Calculator& calculator, CheckSum& checksum);

}  // namespace zorv::crg
