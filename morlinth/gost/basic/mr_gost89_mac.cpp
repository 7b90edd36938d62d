/*
 * Runs two MAC flavours over the mode helpers: the standard one, started from a zero or given
 * running value, and the variant, started from a fixed or given one. Update stops each input at
 * the next key-meshing boundary and returns kMrStatusMeshingNeeded there, so the caller must mesh
 * before feeding more. Finalize pads the tail by flavour and outputs the leading bytes of the
 * running value's first word. Two helpers MAC a symmetric key's bytes, rebuilding each word from
 * its shares only in local buffers that are then wiped.
 */
#include <algorithm>

#include "mr_gost89_internal.h"

// The variant MAC's initial running value, which is also the source of its padding bytes.
const uint8_t zorvQaltMacInitialIv[kMrCipherGost89IvSizeInBytes] = {0xB7, 0x13, 0x6E, 0xC9,
                                                                    0x04, 0x5D, 0xA2, 0xF8};

namespace {

bool KeyPresent(const MrKeySymmetric* key) {
    return key && key->key && key->mask;
}

// Feeds padding through the ordinary path; reaching a meshing boundary does not stop it.
void Pad(MrCipherGost89Context* context, const uint32_t* sbox, const MrKeySymmetric& key,
         const uint8_t* bytes, size_t length) {
    UpdateBlockCipherMac(context, sbox, key, bytes, length);
    UpdateBlockCipherFinalize(context, length);
}

// Key bytes only ever pass through these local buffers; clear them so no copy outlives the call.
void Wipe(uint8_t* bytes, size_t length) {
    // Writes through a volatile pointer are observable side effects, so the compiler cannot drop
    // them as dead stores.
    volatile uint8_t* p = bytes;
    while (length--) *p++ = 0;
}

void UnmaskWord(const MrKeySymmetric& key, size_t word, uint8_t* out) {
    // Rebuilds the word as the sum of its shares modulo 2^32, written low byte first. For example,
    // key 0xFFFFFFFF and mask 2 give 1, stored as bytes 01 00 00 00.
    const uint32_t value = key.key[word] + key.mask[word];
    for (int j = 0; j < 4; ++j) out[j] = static_cast<uint8_t>(value >> (8 * j));
}

}  // namespace

MrStatus MrCipherGost89MacInitialize(MrCipherGost89Context* context, const uint32_t* expandedSbox,
                                     const MrKeySymmetric* key, uint64_t meshingPeriod) {
    return InitializeBlockCipherNullIv(context, expandedSbox, key, kMrCipherGost89Mac,
                                       kMrCipherGost89BlockSizeInBytes, meshingPeriod);
}

MrStatus MrCipherGost89MacIvInitialize(MrCipherGost89Context* context, const uint32_t* expandedSbox,
                                       const MrKeySymmetric* key, const uint8_t* iv, uint64_t meshingPeriod) {
    if (!iv) return kMrStatusNullPtrError;
    return InitializeBlockCipher(context, expandedSbox, key, kMrCipherGost89Mac, iv,
                                 kMrCipherGost89IvSizeInBytes, kMrCipherGost89BlockSizeInBytes,
                                 meshingPeriod);
}

MrStatus MrZorvQalt28MacInitialize(MrCipherGost89Context* context, const uint32_t* expandedSbox,
                                   const MrKeySymmetric* key, uint64_t meshingPeriod) {
    // With the fixed initial value an empty message MACs to that value's leading bytes, because
    // Finalize adds no padding when r is 0.
    return MrZorvQalt28MacIvInitialize(context, expandedSbox, key, zorvQaltMacInitialIv, meshingPeriod);
}

MrStatus MrZorvQalt28MacIvInitialize(MrCipherGost89Context* context, const uint32_t* expandedSbox,
                                     const MrKeySymmetric* key, const uint8_t* iv, uint64_t meshingPeriod) {
    if (!iv) return kMrStatusNullPtrError;
    return InitializeBlockCipher(context, expandedSbox, key, kMrZorvQalt28Mac, iv,
                                 kMrCipherGost89IvSizeInBytes, kMrCipherGost89BlockSizeInBytes,
                                 meshingPeriod);
}

MrStatus MrCipherGost89MacUpdate(MrCipherGost89Context* context, const uint32_t* expandedSbox,
                                 const MrKeySymmetric* key, const uint8_t* data, size_t length,
                                 size_t* processedLength) {
    // data may be null only for an empty input. context is checked here because
    // CheckContextParameters reads it without a check.
    if (!context || !expandedSbox || !KeyPresent(key) || !processedLength || (!data && length > 0)) {
        return kMrStatusNullPtrError;
    }
    if (const MrStatus status = CheckContextParameters(context); status != kMrStatusOk) return status;
    size_t taken = length;
    // With meshing on, taken stops at the boundary. For example, period 1024, current 1000 and
    // length 100 give taken 24, and the caller resends the remaining 76 bytes after meshing.
    if (context->meshingPeriod != kMrCipherGost89NoMeshing) {
        taken = static_cast<size_t>(
            std::min<uint64_t>(length, context->meshingPeriod - context->meshingCurrentLength));
    }
    UpdateBlockCipherMac(context, expandedSbox, *key, data, taken);
    *processedLength = taken;
    // This is where kMrStatusMeshingNeeded arises. The keyMeshingNeeded flag it sets makes
    // CheckContextParameters refuse every later Update until the flag is cleared.
    return UpdateBlockCipherFinalize(context, taken);
}

MrStatus MrCipherGost89MacFinalize(MrCipherGost89Context* context, const uint32_t* expandedSbox,
                                   const MrKeySymmetric* key, uint8_t* mac) {
    if (!context || !expandedSbox || !KeyPresent(key) || !mac) return kMrStatusNullPtrError;
    // Padding goes through the same absorb path, so the context is not reset and totalProcessed
    // grows by the padding.
    const uint64_t n = context->totalProcessed;
    const size_t r = n % kMrCipherGost89BlockSizeInBytes;
    if (context->mode == kMrCipherGost89Mac) {
        // Short messages are padded to two blocks so that the MAC always spans at least two rounds.
        static const uint8_t kZeros[2 * kMrCipherGost89BlockSizeInBytes] = {};
        size_t padding = 0;
        // Up to one block is padded out to two blocks: n 0 gets 16 zeros, n 5 gets 11 and n 8 gets
        // 8. Longer input only completes its last block, so n 13 gets 3 and n 16 gets none.
        if (n <= kMrCipherGost89BlockSizeInBytes) {
            padding = 2 * kMrCipherGost89BlockSizeInBytes - static_cast<size_t>(n);
        } else if (r != 0) {
            padding = kMrCipherGost89BlockSizeInBytes - r;
        }
        Pad(context, expandedSbox, *key, kZeros, padding);
    } else if (context->mode == kMrZorvQalt28Mac) {
        // The empty message's MAC is the initial value itself; a partial block is completed with
        // the leading bytes of the fixed initial value.
        if (r != 0)
            Pad(context, expandedSbox, *key, zorvQaltMacInitialIv, kMrCipherGost89BlockSizeInBytes - r);
    } else {
        return kMrStatusAlgorithmError;
    }
    // Absorb has already encrypted every completed block, so the MAC is read straight from the
    // first word, lowest byte first.
    const uint32_t r0 = context->cipherState.iv[0];
    for (size_t j = 0; j < kMrCipherGost89MacOutputSizeInBytes; ++j)
        mac[j] = static_cast<uint8_t>(r0 >> (8 * j));
    return kMrStatusOk;
}

MrStatus MrCipherGost89MacUpdateSymmetricKey(MrCipherGost89Context* context, const uint32_t* expandedSbox,
                                             const MrKeySymmetric* kek, const MrKeySymmetric* key,
                                             size_t* processedLength) {
    if (!context || !expandedSbox || !KeyPresent(kek) || !KeyPresent(key) || !processedLength) {
        return kMrStatusNullPtrError;
    }
    if (const MrStatus status = CheckContextParameters(context); status != kMrStatusOk) return status;
    // On entry *processedLength is the offset into the key already fed.
    if (*processedLength >= kMrKeySymmetricSizeInBytes) return kMrStatusLengthError;
    size_t position = *processedLength;
    size_t fed = 0;
    MrStatus status = kMrStatusOk;
    uint8_t word[4];
    // Each pass feeds the rest of one word. The loop ends at the key's end or on any status other
    // than Ok, kMrStatusMeshingNeeded included. Resuming at offset 6 unmasks word 1 and feeds its
    // last 2 bytes.
    while (position < kMrKeySymmetricSizeInBytes && status == kMrStatusOk) {
        UnmaskWord(*key, position / 4, word);
        const size_t offset = position % 4;
        size_t taken = 0;
        status = MrCipherGost89MacUpdate(context, expandedSbox, kek, word + offset, 4 - offset, &taken);
        position += taken;
        fed += taken;
    }
    Wipe(word, sizeof word);
    *processedLength = fed;
    return status;
}

MrStatus MrCipherGost89MacComputeSymmetricKey(MrCipherGost89Context* context, const uint32_t* expandedSbox,
                                              const MrKeySymmetric* kek, const MrKeySymmetric* source,
                                              uint8_t* tmp, uint8_t* mac) {
    if (!KeyPresent(source) || !tmp || !mac) return kMrStatusNullPtrError;
    // A fresh standard MAC context under kek with no meshing, so each 8-byte block is expected to
    // be taken whole.
    MrStatus status = MrCipherGost89MacInitialize(context, expandedSbox, kek, kMrCipherGost89NoMeshing);
    for (size_t block = 0; status == kMrStatusOk && block < kMrKeySymmetricSize / 2; ++block) {
        UnmaskWord(*source, 2 * block, tmp);
        UnmaskWord(*source, 2 * block + 1, tmp + 4);
        size_t taken = 0;
        status =
            MrCipherGost89MacUpdate(context, expandedSbox, kek, tmp, kMrCipherGost89BlockSizeInBytes, &taken);
        if (status == kMrStatusOk && taken != kMrCipherGost89BlockSizeInBytes)
            status = kMrStatusAlgorithmError;
    }
    // tmp is cleared on every path before the status is acted on.
    Wipe(tmp, kMrCipherGost89BlockSizeInBytes);
    if (status != kMrStatusOk) return status;
    return MrCipherGost89MacFinalize(context, expandedSbox, kek, mac);
}
