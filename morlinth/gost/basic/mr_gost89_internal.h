#pragma once

// Building blocks shared by the GOST 28147-89 routines; not for the library's clients.

#include <cstddef>
#include <cstdint>

#include "mr_cipher_gost89.h"

// One round: the key word is formed from its two shares only here.
inline uint32_t MrInternalBasicCycle(uint32_t n1, uint32_t n2, uint32_t key, uint32_t mask,
                                     const uint32_t* expandedSbox) {
    const uint32_t s = n1 + key + mask;
    return expandedSbox[s & 0xFF] ^ expandedSbox[256 + ((s >> 8) & 0xFF)] ^
           expandedSbox[512 + ((s >> 16) & 0xFF)] ^ expandedSbox[768 + (s >> 24)] ^ n2;
}

// 16 rounds with key words 0..7, 0..7 on (n1, n2); on return n1 holds the last round's result and
// n2 the one before.
inline void MrInternalSixteenRounds(uint32_t& n1, uint32_t& n2, const uint32_t* key, const uint32_t* mask,
                                    const uint32_t* expandedSbox) {
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < 8; i += 2) {
            n2 = MrInternalBasicCycle(n1, n2, key[i], mask[i], expandedSbox);
            n1 = MrInternalBasicCycle(n2, n1, key[i + 1], mask[i + 1], expandedSbox);
        }
    }
}

// The 32-round block transforms of GOST 28147-89 (ECB), in place on the two little-endian halves.
void MrInternalBasicEncrypt(uint32_t* block, const MrKeySymmetric& key, const uint32_t* expandedSbox);
void MrInternalBasicDecrypt(uint32_t* block, const MrKeySymmetric& key, const uint32_t* expandedSbox);

inline void MrInternalBufferUint8ToUint32(const uint8_t* src, uint32_t* dst) {
    for (int w = 0; w < 2; ++w) {
        dst[w] = uint32_t{src[4 * w]} | (uint32_t{src[4 * w + 1]} << 8) | (uint32_t{src[4 * w + 2]} << 16) |
                 (uint32_t{src[4 * w + 3]} << 24);
    }
}

inline void MrInternalBufferUint32ToUint8(const uint32_t* src, uint8_t* dst) {
    for (int w = 0; w < 2; ++w) {
        for (int j = 0; j < 4; ++j) dst[4 * w + j] = static_cast<uint8_t>(src[w] >> (8 * j));
    }
}

// Context set-up shared by the initialisers: checks the lengths and pointers, clears the counts
// and flags, sets the mode and the period and loads the running value from iv (or zero).
MrStatus InitializeBlockCipher(MrCipherGost89Context* context, const uint32_t* expandedSbox,
                               const MrKeySymmetric* key, MrCipherGost89Mode mode, const uint8_t* iv,
                               size_t ivLength, size_t blockLength, uint64_t meshingPeriod);
MrStatus InitializeBlockCipherNullIv(MrCipherGost89Context* context, const uint32_t* expandedSbox,
                                     const MrKeySymmetric* key, MrCipherGost89Mode mode, size_t blockLength,
                                     uint64_t meshingPeriod);
// A MAC context that can take data: a MAC mode, and no key meshing pending.
MrStatus CheckContextParameters(const MrCipherGost89Context* context);
// Counts `taken` bytes; kMrStatusMeshingNeeded when they reached the meshing period.
MrStatus UpdateBlockCipherFinalize(MrCipherGost89Context* context, size_t taken);
// Absorbs bytes into the running value (the position comes from totalProcessed, which the caller
// advances with UpdateBlockCipherFinalize).
void UpdateBlockCipherMac(MrCipherGost89Context* context, const uint32_t* expandedSbox,
                          const MrKeySymmetric& key, const uint8_t* data, size_t length);
