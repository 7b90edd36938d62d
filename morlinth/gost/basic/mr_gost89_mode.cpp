/*
 * Context plumbing shared by the initialisers and the MAC routines: set-up, the mode checks, the
 * counters and meshing flags, and the absorb step. Absorb XORs input into the two-word running
 * value and runs 16 masked rounds on it after each full block. The position within a block comes
 * from totalProcessed, so each Absorb must be followed by UpdateBlockCipherFinalize with the same
 * count before the next one.
 */
#include "mr_gost89_internal.h"

namespace {

bool IsMacMode(MrCipherGost89Mode mode) {
    return mode == kMrCipherGost89Mac || mode == kMrZorvQalt28Mac;
}

// The modes whose IV is renewed together with the key at a meshing boundary.
bool IsGammaMode(MrCipherGost89Mode mode) {
    // No MAC mode is listed here, so a MAC context reaching a boundary gets only keyMeshingNeeded.
    return mode == kMrCipherGost89Ctr || mode == kMrCipherGost89CfbEncode ||
           mode == kMrCipherGost89CfbDecode || mode == kMrCipherGost15B64Ctr;
}

uint32_t LoadLe32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// Encrypts the running value: the standard MAC keeps the last round's result first, the variant
// the other way round.
template <bool kVariant>
void Encrypt(uint32_t& r0, uint32_t& r1, const MrKeySymmetric& key, const uint32_t* sbox) {
    uint32_t n1 = r0, n2 = r1;
    MrInternalSixteenRounds(n1, n2, key.key, key.mask, sbox);
    // The variant stores the halves the other way round, which changes every later block and the
    // word the MAC is read from.
    r0 = kVariant ? n2 : n1;
    r1 = kVariant ? n1 : n2;
}

// XORs bytes into the running value's byte form from position `pos` of the current block.
size_t XorIntoBlock(uint32_t* r, size_t pos, const uint8_t* data, size_t length) {
    size_t i = 0;
    // Stops at the block end and returns the count consumed, so pos 6 with 5 bytes takes 2. Byte
    // pos lands in word pos/4 at bit 8*(pos%4), the same little-endian layout LoadLe32 gives a
    // full block.
    for (; i < length && pos < kMrCipherGost89BlockSizeInBytes; ++i, ++pos) {
        r[pos / 4] ^= uint32_t{data[i]} << (8 * (pos % 4));
    }
    return i;
}

template <bool kVariant>
void Absorb(MrCipherGost89Context* context, const uint32_t* sbox, const MrKeySymmetric& key,
            const uint8_t* data, size_t length) {
    uint32_t* r = context->cipherState.iv;
    const size_t pos = context->totalProcessed % kMrCipherGost89BlockSizeInBytes;
    if (pos != 0) {
        const size_t taken = XorIntoBlock(r, pos, data, length);
        // A block that is still partial stays unencrypted; the next call resumes at its position.
        if (pos + taken < kMrCipherGost89BlockSizeInBytes) return;
        Encrypt<kVariant>(r[0], r[1], key, sbox);
        data += taken;
        length -= taken;
    }
    // Full blocks run on local copies, which are written back once after the loop.
    uint32_t r0 = r[0], r1 = r[1];
    for (; length >= kMrCipherGost89BlockSizeInBytes; data += 8, length -= 8) {
        r0 ^= LoadLe32(data);
        r1 ^= LoadLe32(data + 4);
        Encrypt<kVariant>(r0, r1, key, sbox);
    }
    r[0] = r0;
    r[1] = r1;
    // Trailing bytes are XORed in without encryption until a later call or padding completes their
    // block.
    XorIntoBlock(r, 0, data, length);
}

}  // namespace

MrStatus InitializeBlockCipher(MrCipherGost89Context* context, const uint32_t* expandedSbox,
                               const MrKeySymmetric* key, MrCipherGost89Mode mode, const uint8_t* iv,
                               size_t ivLength, size_t blockLength, uint64_t meshingPeriod) {
    // Length errors are checked before pointers, so a bad length with a null context still gives
    // kMrStatusLengthError.
    if (blockLength < 1 || blockLength > kMrCipherGost89BlockSizeInBytes || ivLength % 8 != 0) {
        return kMrStatusLengthError;
    }
    if (!context || !expandedSbox || !key || !key->key || !key->mask || (ivLength > 0 && !iv)) {
        return kMrStatusNullPtrError;
    }
    if (meshingPeriod % kMrCipherGost89BlockSizeInBytes != 0) return kMrStatusLengthError;
    *context = MrCipherGost89Context{};
    context->mode = mode;
    context->meshingPeriod = meshingPeriod;
    context->m = static_cast<uint8_t>(ivLength);
    context->s = static_cast<uint8_t>(blockLength);
    if (ivLength > 0) MrInternalBufferUint8ToUint32(iv, context->cipherState.iv);
    return kMrStatusOk;
}

MrStatus InitializeBlockCipherNullIv(MrCipherGost89Context* context, const uint32_t* expandedSbox,
                                     const MrKeySymmetric* key, MrCipherGost89Mode mode, size_t blockLength,
                                     uint64_t meshingPeriod) {
    return InitializeBlockCipher(context, expandedSbox, key, mode, nullptr, 0, blockLength, meshingPeriod);
}

MrStatus CheckContextParameters(const MrCipherGost89Context* context) {
    // context is not checked for null; the MAC callers check it before calling.
    if (!IsMacMode(context->mode)) return kMrStatusAlgorithmError;
    if (context->cipherState.keyMeshingNeeded) return kMrStatusMeshingNeeded;
    return kMrStatusOk;
}

MrStatus UpdateBlockCipherFinalize(MrCipherGost89Context* context, size_t taken) {
    context->totalProcessed += taken;
    if (context->meshingPeriod == kMrCipherGost89NoMeshing) return kMrStatusOk;
    context->meshingCurrentLength += taken;
    // With period 16, current 8 plus taken 8 reaches 16. The count then restarts at 0, key meshing
    // (and IV meshing for the gamma modes) is flagged and kMrStatusMeshingNeeded is returned.
    // totalProcessed has already grown either way.
    if (context->meshingCurrentLength < context->meshingPeriod) return kMrStatusOk;
    context->meshingCurrentLength = 0;
    context->cipherState.keyMeshingNeeded = true;
    if (IsGammaMode(context->mode)) context->cipherState.ivMeshingNeeded = true;
    return kMrStatusMeshingNeeded;
}

void UpdateBlockCipherMac(MrCipherGost89Context* context, const uint32_t* expandedSbox,
                          const MrKeySymmetric& key, const uint8_t* data, size_t length) {
    // Every mode except the variant uses the standard layout.
    if (context->mode == kMrZorvQalt28Mac) {
        Absorb<true>(context, expandedSbox, key, data, length);
    } else {
        Absorb<false>(context, expandedSbox, key, data, length);
    }
}
