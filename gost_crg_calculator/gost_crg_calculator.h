#pragma once

// The two GOST checksum calculators: GOSTv2 is the standard MAC with the CryptoPro-A S-boxes,
// GOSTv1 the variant MAC with the system's own S-boxes; each under its built-in key. The crypto
// library must have been initialised (MrInitSymmetricCryptography) before they are used.

#include <cstddef>
#include <cstdint>

#include "mr_cipher_gost89.h"
#include "zeltrak_status.h"

inline constexpr size_t kGostCrgCalculatorContextSize = 72;

struct GostCrgCalculatorContext {
    MrCipherGost89Context macCtx_;
    uint32_t lastMrCallStatus_;  // the last crypto status, for diagnosis
    uint32_t aligmentGuard;
};
static_assert(sizeof(GostCrgCalculatorContext) <= kGostCrgCalculatorContextSize,
              "the calculator context must fit the size that the algorithm table allocates");

ZeltrakStatus GostV2CrgInit(void* context);
ZeltrakStatus GostV2CrgStep(void* context, const uint8_t* data, size_t length);
ZeltrakStatus GostV2CrgFinalize(void* context, uint8_t* output);
ZeltrakStatus GostV1CrgInit(void* context);
ZeltrakStatus GostV1CrgStep(void* context, const uint8_t* data, size_t length);
ZeltrakStatus GostV1CrgFinalize(void* context, uint8_t* output);
ZeltrakStatus GostCrgClone(const void* source, void* destination);
