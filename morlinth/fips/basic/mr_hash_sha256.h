#pragma once

// SHA-256 (FIPS 180-4): one shot and incremental, with clone, export, import and a known-answer
// self-test. No operation allocates: contexts may live in caller-provided bytes.

#include <cstddef>
#include <cstdint>

#include "mr_status.h"

enum MrHashAlgorithmId : uint32_t {
    kMrHashNone = 0,
    kMrHashSha1 = 1,
    kMrHashSha256 = 2,
    kMrHashSha512 = 3,
    kMrHashMd2 = 4,
    kMrHashMd5 = 5,
};

inline constexpr size_t kMrHashSha256BlockSizeInBytes = 64;
inline constexpr size_t kMrHashSha256OutputSizeInBytes = 32;
inline constexpr size_t kMrHashSha256ContextSizeInBytes = 116;
// The exported form: a slot of this size, of which kMrHashSha256ExportedBytes are written.
inline constexpr size_t kMrHashSha256ExportSizeInBytes = 116;
inline constexpr size_t kMrHashSha256ExportedBytes = 108;

// The 64-bit count leads so that the state packs without padding into the context size.
struct MrShaState {
    uint64_t length;  // message bits compressed so far
    uint32_t hashAlgorithmId;
    uint32_t state[8];
    uint32_t curlen;  // bytes pending in buf
    uint8_t buf[kMrHashSha256BlockSizeInBytes];
};
static_assert(sizeof(MrShaState) <= kMrHashSha256ContextSizeInBytes,
              "the hash state must fit the size that callers allocate");

MrStatus MrHashSha256Initialize(MrShaState* context);
MrStatus MrHashSha256Update(MrShaState* context, const uint8_t* data, size_t length);
// Writes the 32-byte digest; the context then needs a new initialisation.
MrStatus MrHashSha256Finalize(MrShaState* context, uint8_t* hash);
MrStatus MrHashSha256Compute(const uint8_t* data, size_t length, MrShaState* context, uint8_t* hash);
MrStatus MrHashSha256Clone(const MrShaState* source, MrShaState* destination);
// Big-endian; a bit count that does not fit the exported 32-bit field is refused with
// kMrStatusLengthError rather than cut.
MrStatus MrHashSha256ExportContext(const MrShaState* context, uint8_t* blob);
MrStatus MrHashSha256ImportContext(const uint8_t* blob, MrShaState* context);
// 0 when the digest of the built-in message is the expected one, else kMrStatusAlgorithmError.
MrStatus MrHashSha256KAT(MrShaState* context, uint8_t* hash);
