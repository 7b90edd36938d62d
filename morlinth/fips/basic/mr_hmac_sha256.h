#pragma once

// HMAC-SHA-256 (RFC 2104, FIPS 198-1) over 64-byte padded key blocks.

#include <cstddef>
#include <cstdint>

#include "mr_hash_sha256.h"

inline constexpr size_t kMrHmacSHA256BlockSizeInBytes = 64;
inline constexpr size_t kMrHmacSHA256OutputSizeInBytes = 32;
inline constexpr size_t kMrHmacSHA256ContextSizeInBytes = 296;
inline constexpr size_t kMrHmacSHA256ExportSizeInBytes = 2 * kMrHashSha256ExportSizeInBytes;

struct MrHmacSHA256Context {
    MrShaState innerHash;
    MrShaState outerHash;
    uint8_t tmpBlock[kMrHmacSHA256BlockSizeInBytes];
};
static_assert(sizeof(MrHmacSHA256Context) <= kMrHmacSHA256ContextSizeInBytes,
              "the HMAC context must fit the size that callers allocate");

// Makes the 64-byte padded key: a key longer than a block is replaced by its digest.
MrStatus MrHmacSHA256PrepareKey(MrShaState* context, const uint8_t* key, size_t keyLength, uint8_t* hmacKey);
MrStatus MrHmacSHA256Initialize(MrHmacSHA256Context* context, const uint8_t* keyBlock);
MrStatus MrHmacSHA256Update(MrHmacSHA256Context* context, const uint8_t* data, size_t length);
MrStatus MrHmacSHA256Finalize(MrHmacSHA256Context* context, uint8_t* hmac);
MrStatus MrHmacSHA256Compute(MrHmacSHA256Context* context, const uint8_t* keyBlock, const uint8_t* data,
                             size_t length, uint8_t* hmac);
MrStatus MrHmacSHA256Clone(const MrHmacSHA256Context* source, MrHmacSHA256Context* destination);
MrStatus MrHmacSHA256ExportContext(const MrHmacSHA256Context* context, uint8_t* blob);
MrStatus MrHmacSHA256ImportContext(const uint8_t* blob, MrHmacSHA256Context* context);
// Fills keyBlock with the built-in test key and checks the HMAC of the built-in text.
MrStatus MrHmacSHA256KAT(MrHmacSHA256Context* context, uint8_t* keyBlock, uint8_t* hmac);
