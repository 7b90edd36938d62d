#pragma once

// GOST 28147-89 over precomputed expanded S-boxes: the MAC (standard and the system's own
// variant), the key MACs, one-block transforms and the cipher contexts. Keys are never held in
// clear: each is two 8-word shares that the round adds at the moment it uses them.

#include <cstddef>
#include <cstdint>

#include "mr_status.h"

inline constexpr size_t kMrCipherGost89BlockSizeInBytes = 8;
inline constexpr size_t kMrCipherGost89IvSizeInBytes = 8;
inline constexpr size_t kMrCipherGost89MacOutputSizeInBytes = 4;
inline constexpr size_t kMrCipherGost89ContextSizeInBytes = 64;
inline constexpr size_t kMrCipherGost89ExportSizeInBytes = 42;
inline constexpr size_t kMrCipherStateExportSizeInBytes = 10;
inline constexpr size_t kMrCipherGost89SboxSizeInBytes = 128;
inline constexpr size_t kMrCipherGost89SboxExpandedTableSize = 4100;
inline constexpr uint64_t kMrCipherGost89NoMeshing = 0;
inline constexpr size_t kMrKeySymmetricSize = 8;
inline constexpr size_t kMrKeySymmetricSizeInBytes = 32;

// Key word i is (key[i] + mask[i]) mod 2^32.
struct MrKeySymmetric {
    const uint32_t* key;
    const uint32_t* mask;
};

enum MrCipherGost89Mode : uint32_t {
    kMrCipherGost89NoAlgorithm = 0,
    kMrCipherGost89EcbEncode = 1,
    kMrCipherGost89EcbDecode = 2,
    kMrCipherGost89Ctr = 3,
    kMrCipherGost89CfbEncode = 4,
    kMrCipherGost89CfbDecode = 5,
    kMrCipherGost89CbcEncode = 6,
    kMrCipherGost89CbcDecode = 7,
    kMrCipherGost89Mac = 8,
    kMrCipherGost15B64Cmac = 9,
    kMrZorvQalt28Mac = 10,
    kMrCipherGost15B64Ctr = 11,
    kMrCipherGost15B64OfbEncode = 12,
    kMrCipherGost15B64OfbDecode = 13,
};

struct MrCipherState {
    uint32_t iv[2];  // the running 64-bit value
    bool keyMeshingNeeded;
    bool ivMeshingNeeded;
};

struct MrCipherGost89Context {
    uint64_t totalProcessed;
    uint32_t bufferPointer;
    uint8_t buffer[kMrCipherGost89BlockSizeInBytes];
    uint64_t meshingPeriod;  // bytes; 0 = no meshing
    uint64_t meshingCurrentLength;
    MrCipherGost89Mode mode;
    MrCipherState cipherState;
    uint8_t m;  // IV length
    uint8_t s;  // block length
};
static_assert(sizeof(MrCipherGost89Context) <= kMrCipherGost89ContextSizeInBytes,
              "the cipher context must fit the size that callers allocate");

// The variant MAC's fixed initial value.
extern const uint8_t zorvQaltMacInitialIv[kMrCipherGost89IvSizeInBytes];

// Builds an expanded table (kMrCipherGost89SboxExpandedTableSize words) from 8 blocks of 16 nibbles.
MrStatus MrCipherGost89ExpandSbox(const uint8_t* original, uint32_t* expanded);

// The standard MAC (running value 0, or the given 8-byte IV).
MrStatus MrCipherGost89MacInitialize(MrCipherGost89Context* context, const uint32_t* expandedSbox,
                                     const MrKeySymmetric* key, uint64_t meshingPeriod);
MrStatus MrCipherGost89MacIvInitialize(MrCipherGost89Context* context, const uint32_t* expandedSbox,
                                       const MrKeySymmetric* key, const uint8_t* iv, uint64_t meshingPeriod);
// The variant MAC (running value from zorvQaltMacInitialIv, or the given IV); updated and finalised
// by the standard MAC's operations, which act on the context's mode.
MrStatus MrZorvQalt28MacInitialize(MrCipherGost89Context* context, const uint32_t* expandedSbox,
                                   const MrKeySymmetric* key, uint64_t meshingPeriod);
MrStatus MrZorvQalt28MacIvInitialize(MrCipherGost89Context* context, const uint32_t* expandedSbox,
                                     const MrKeySymmetric* key, const uint8_t* iv, uint64_t meshingPeriod);
MrStatus MrCipherGost89MacUpdate(MrCipherGost89Context* context, const uint32_t* expandedSbox,
                                 const MrKeySymmetric* key, const uint8_t* data, size_t length,
                                 size_t* processedLength);
MrStatus MrCipherGost89MacFinalize(MrCipherGost89Context* context, const uint32_t* expandedSbox,
                                   const MrKeySymmetric* key, uint8_t* mac);

// Feeds the 32 bytes of a masked key into a running MAC under kek. On entry processedLength says
// how many key bytes were fed already; on return, how many were fed by this call.
MrStatus MrCipherGost89MacUpdateSymmetricKey(MrCipherGost89Context* context, const uint32_t* expandedSbox,
                                             const MrKeySymmetric* kek, const MrKeySymmetric* key,
                                             size_t* processedLength);
// The standard MAC of a masked key under kek; tmp is 8 bytes of scratch, cleared on return.
MrStatus MrCipherGost89MacComputeSymmetricKey(MrCipherGost89Context* context, const uint32_t* expandedSbox,
                                              const MrKeySymmetric* kek, const MrKeySymmetric* source,
                                              uint8_t* tmp, uint8_t* mac);

// One 16-round transform of a 64-bit block under the shares key/mask.
MrStatus MrCipherGost89PrngMaskBlockProduce(const uint32_t* prev, const uint32_t* key, const uint32_t* mask,
                                            const uint32_t* expandedSbox, uint32_t* next);

MrStatus MrCipherGost89Clone(const MrCipherGost89Context* src, MrCipherGost89Context* dst);
// kMrCipherGost89ExportSizeInBytes bytes, big-endian; a meshing count that does not fit its 32-bit
// field is refused with kMrStatusLengthError rather than cut.
MrStatus MrCipherGost89ExportContext(const MrCipherGost89Context* context, uint8_t* blob);
MrStatus MrCipherGost89ImportContext(const uint8_t* blob, MrCipherGost89Context* context);
MrCipherState* MrCipherGost89GetCipherState(MrCipherGost89Context* context);
uint64_t MrCipherGetProcessedLength(const MrCipherGost89Context* context);

MrStatus MrCipherStateClone(const MrCipherState* src, MrCipherState* dst);
MrStatus MrCipherStateExportContext(const MrCipherState* state, uint8_t* blob);
MrStatus MrCipherStateImportContext(const uint8_t* blob, MrCipherState* state);
