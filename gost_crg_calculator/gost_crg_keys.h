#pragma once

#include <cstdint>

#include "mr_cipher_gost89.h"

// The built-in keys of the two GOST checksums, each kept only as two shares whose word-wise sum is
// the key. Checksum files made under other values do not match.
extern const uint32_t kFixedKeyUnderMask[kMrKeySymmetricSize];
extern const uint32_t kFixedKeyMask[kMrKeySymmetricSize];
extern const uint32_t kOldFixedKeyUnderMask[kMrKeySymmetricSize];
extern const uint32_t kOldFixedKeyMask[kMrKeySymmetricSize];
