#pragma once

// The FIPS checksum calculator: HMAC-SHA-256 under the built-in 64-byte key block.

#include <cstddef>
#include <cstdint>

#include "mr_hmac_sha256.h"
#include "zeltrak_status.h"

inline constexpr size_t kFipsCrgCalculatorContextSize = 304;

struct FipsCrgCalculatorContext {
    uint32_t lastMrCallStatus_;  // the last crypto status, for diagnosis
    uint32_t aligmentGuard;
    MrHmacSHA256Context hmacCtx_;
};
static_assert(sizeof(FipsCrgCalculatorContext) <= kFipsCrgCalculatorContextSize,
              "the calculator context must fit the size that the algorithm table allocates");

extern const uint8_t fipsHMACKey[kMrHmacSHA256BlockSizeInBytes];

ZeltrakStatus FipsCrgInit(void* context);
ZeltrakStatus FipsCrgStep(void* context, const uint8_t* data, size_t length);
ZeltrakStatus FipsCrgFinalize(void* context, uint8_t* output);
ZeltrakStatus FipsCrgClone(const void* source, void* destination);
