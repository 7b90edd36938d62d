/*
 * Computes HMAC-SHA-256 with two SHA-256 states. Initialize absorbs the key block XORed with the
 * inner pad into innerHash and XORed with the outer pad into outerHash. Update feeds message bytes
 * only to innerHash, and Finalize hashes the inner digest through outerHash. The padded key is
 * built in tmpBlock and wiped before Initialize returns. Callers pass a 64-byte key block, which
 * MrHmacSHA256PrepareKey builds from a key of any length.
 */
#include "mr_hmac_sha256.h"

#include <cstring>

namespace {

// Each pad byte is repeated four times, so a whole-word XOR equals a per-byte XOR whatever the
// byte order.
constexpr uint32_t kIpad = 0x36363636;
constexpr uint32_t kOpad = 0x5C5C5C5C;

constexpr uint8_t kTestKey[9] = {0xA1, 0x5E, 0x0C, 0x77, 0xD2, 0x39, 0x8B, 0x46, 0xF0};
constexpr char kTestPlainText[] =
    "The quick brown fox jumps over the lazy dog; The quick brown fox jumps over the lazy dog; "
    "The quick brown fox jumps over the laz";
// 128 bytes fill two SHA-256 blocks exactly. After the key block, the inner hash therefore takes
// its direct block path.
static_assert(sizeof kTestPlainText - 1 == 128, "the test text is 128 bytes");
constexpr uint8_t kTestHMAC[kMrHmacSHA256OutputSizeInBytes] = {
    0x91, 0x11, 0x84, 0x2F, 0x6A, 0xB0, 0xE0, 0xA9, 0x3E, 0xDE, 0x37, 0xB3, 0xCA, 0x35, 0x69, 0x07,
    0x04, 0xA2, 0xD7, 0xCF, 0x56, 0x4B, 0xA8, 0x79, 0x70, 0x59, 0xD0, 0x26, 0x4C, 0xD1, 0xD4, 0x44,
};

// Writes the key block XORed with a pad word, a word at a time, into tmpBlock.
void PadKey(MrHmacSHA256Context* context, const uint8_t* keyBlock, uint32_t pad) {
    // memcpy keeps the word access valid for any alignment of keyBlock and tmpBlock.
    for (size_t i = 0; i < kMrHmacSHA256BlockSizeInBytes; i += 4) {
        uint32_t word;
        std::memcpy(&word, keyBlock + i, 4);
        word ^= pad;
        std::memcpy(context->tmpBlock + i, &word, 4);
    }
}

void WipeScratch(MrHmacSHA256Context* context) {
    // Writing through volatile stops the compiler from dropping the zeroing as dead stores.
    volatile uint8_t* p = context->tmpBlock;
    for (size_t i = 0; i < kMrHmacSHA256BlockSizeInBytes; ++i) p[i] = 0;
}

// Every failing hash status becomes kMrStatusAlgorithmError. This file's own null checks return
// before this point and keep their own code.
MrStatus AsHmacStatus(MrStatus hashStatus) {
    return hashStatus == kMrStatusOk ? kMrStatusOk : kMrStatusAlgorithmError;
}

}  // namespace

MrStatus MrHmacSHA256PrepareKey(MrShaState* context, const uint8_t* key, size_t keyLength, uint8_t* hmacKey) {
    if (!context || !key || !hmacKey) return kMrStatusNullPtrError;
    // Zeroing first pads a short key on the right. A 9-byte key leaves 55 zero bytes, and a
    // 100-byte key becomes its 32-byte digest followed by 32 zeros.
    std::memset(hmacKey, 0, kMrHmacSHA256BlockSizeInBytes);
    if (keyLength > kMrHmacSHA256BlockSizeInBytes)
        return MrHashSha256Compute(key, keyLength, context, hmacKey);
    std::memcpy(hmacKey, key, keyLength);
    return kMrStatusOk;
}

MrStatus MrHmacSHA256Initialize(MrHmacSHA256Context* context, const uint8_t* keyBlock) {
    if (!context || !keyBlock) return kMrStatusNullPtrError;
    MrStatus status = MrHashSha256Initialize(&context->innerHash);
    if (status == kMrStatusOk) status = MrHashSha256Initialize(&context->outerHash);
    if (status == kMrStatusOk) {
        PadKey(context, keyBlock, kIpad);
        status = MrHashSha256Update(&context->innerHash, context->tmpBlock, kMrHmacSHA256BlockSizeInBytes);
    }
    if (status == kMrStatusOk) {
        PadKey(context, keyBlock, kOpad);
        status = MrHashSha256Update(&context->outerHash, context->tmpBlock, kMrHmacSHA256BlockSizeInBytes);
    }
    // This also runs on the failure paths, so the padded key does not outlive the call.
    WipeScratch(context);
    return AsHmacStatus(status);
}

MrStatus MrHmacSHA256Update(MrHmacSHA256Context* context, const uint8_t* data, size_t length) {
    if (!context || !data) return kMrStatusNullPtrError;
    return AsHmacStatus(MrHashSha256Update(&context->innerHash, data, length));
}

MrStatus MrHmacSHA256Finalize(MrHmacSHA256Context* context, uint8_t* hmac) {
    if (!context || !hmac) return kMrStatusNullPtrError;
    // hmac holds the inner digest as scratch before it receives the result. Both hashes end
    // finalised, so another message needs Initialize again.
    MrStatus status = MrHashSha256Finalize(&context->innerHash, hmac);
    if (status == kMrStatusOk)
        status = MrHashSha256Update(&context->outerHash, hmac, kMrHashSha256OutputSizeInBytes);
    if (status == kMrStatusOk) status = MrHashSha256Finalize(&context->outerHash, hmac);
    return AsHmacStatus(status);
}

MrStatus MrHmacSHA256Compute(MrHmacSHA256Context* context, const uint8_t* keyBlock, const uint8_t* data,
                             size_t length, uint8_t* hmac) {
    if (!context || !keyBlock) return kMrStatusNullPtrError;
    if (!data) return kMrStatusNullPtrError;
    if (!hmac) return kMrStatusNullPtrError;
    MrStatus status = MrHmacSHA256Initialize(context, keyBlock);
    if (status == kMrStatusOk) status = MrHmacSHA256Update(context, data, length);
    if (status == kMrStatusOk) status = MrHmacSHA256Finalize(context, hmac);
    return status;
}

// Initialize leaves tmpBlock zeroed, so it is not copied. Clone fails if either state is
// finalised.
MrStatus MrHmacSHA256Clone(const MrHmacSHA256Context* source, MrHmacSHA256Context* destination) {
    if (!source || !destination) return kMrStatusNullPtrError;
    MrStatus status = MrHashSha256Clone(&source->innerHash, &destination->innerHash);
    if (status == kMrStatusOk) status = MrHashSha256Clone(&source->outerHash, &destination->outerHash);
    return AsHmacStatus(status);
}

MrStatus MrHmacSHA256ExportContext(const MrHmacSHA256Context* context, uint8_t* blob) {
    if (!context || !blob) return kMrStatusNullPtrError;
    // Two slots of kMrHashSha256ExportSizeInBytes each, with the inner state first.
    MrStatus status = MrHashSha256ExportContext(&context->innerHash, blob);
    if (status == kMrStatusOk) {
        status = MrHashSha256ExportContext(&context->outerHash, blob + kMrHashSha256ExportSizeInBytes);
    }
    return AsHmacStatus(status);
}

MrStatus MrHmacSHA256ImportContext(const uint8_t* blob, MrHmacSHA256Context* context) {
    if (!context || !blob) return kMrStatusNullPtrError;
    MrStatus status = MrHashSha256ImportContext(blob, &context->innerHash);
    if (status == kMrStatusOk) {
        status = MrHashSha256ImportContext(blob + kMrHashSha256ExportSizeInBytes, &context->outerHash);
    }
    return AsHmacStatus(status);
}

// keyBlock is overwritten with the test key, zero-padded to 64 bytes. hmac keeps the computed
// value even on a mismatch.
MrStatus MrHmacSHA256KAT(MrHmacSHA256Context* context, uint8_t* keyBlock, uint8_t* hmac) {
    if (!context || !keyBlock || !hmac) return kMrStatusNullPtrError;
    std::memset(keyBlock, 0, kMrHmacSHA256BlockSizeInBytes);
    std::memcpy(keyBlock, kTestKey, sizeof kTestKey);
    const MrStatus status = MrHmacSHA256Compute(
        context, keyBlock, reinterpret_cast<const uint8_t*>(kTestPlainText), sizeof kTestPlainText - 1, hmac);
    if (status != kMrStatusOk) return status;
    return std::memcmp(hmac, kTestHMAC, kMrHmacSHA256OutputSizeInBytes) == 0 ? kMrStatusOk
                                                                             : kMrStatusAlgorithmError;
}
