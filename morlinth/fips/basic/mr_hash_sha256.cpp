/*
 * Computes SHA-256 over data fed in chunks of any size. Update gathers bytes in the context's
 * 64-byte buffer and runs Compress on each full block. Finalize pads the tail, appends the bit
 * count and writes the state out. hashAlgorithmId marks a live context: Initialize sets it,
 * Finalize clears it, and Update, Finalize, Clone and Export refuse a context without it. Export
 * and Import convert the state to a fixed byte layout and back.
 */
#include "mr_hash_sha256.h"

#include <cstring>

#include "mr_serialization.h"
#include "mr_utils.h"

namespace {

// Round i of Compress adds K[i], so the table needs exactly one entry per round.
constexpr uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr uint32_t kInitialHash[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// A line of Russian text in the Windows-1251 code page, and its digest.
constexpr uint8_t kTest256DataToHash[72] = {
    0xD1, 0xFA, 0xE5, 0xF8, 0xFC, 0x20, 0xE6, 0xE5, 0x20, 0xE5, 0xF9, 0xB8, 0x20, 0xFD, 0xF2,
    0xE8, 0xF5, 0x20, 0xEC, 0xFF, 0xE3, 0xEA, 0xE8, 0xF5, 0x20, 0xF4, 0xF0, 0xE0, 0xED, 0xF6,
    0xF3, 0xE7, 0xF1, 0xEA, 0xE8, 0xF5, 0x20, 0xE1, 0xF3, 0xEB, 0xEE, 0xEA, 0x2C, 0x20, 0xE4,
    0xE0, 0x20, 0xE2, 0xFB, 0xEF, 0xE5, 0xE9, 0x20, 0xE6, 0xE5, 0x20, 0xF7, 0xE0, 0xFE, 0x2C,
    0x20, 0xE3, 0xF0, 0xE0, 0xE6, 0xE4, 0xE0, 0xED, 0xE8, 0xED, 0x21, 0x0A,
};
// The digest that MrHashSha256KAT compares against. Changing either test array breaks the
// self-test.
constexpr uint8_t kTest256ExpectedHash[kMrHashSha256OutputSizeInBytes] = {
    0x05, 0xA2, 0x32, 0x56, 0x61, 0x77, 0x60, 0x68, 0x8D, 0x9D, 0x44, 0x84, 0x68, 0xF4, 0xE7, 0xC9,
    0x31, 0x76, 0x66, 0x8C, 0x91, 0x30, 0xE8, 0xFF, 0xC6, 0x8A, 0x41, 0xCF, 0xB0, 0x1B, 0x36, 0xEB,
};

// Every call here passes n from 2 to 25, so the shift by 32 - n stays below 32 and is defined.
inline uint32_t Rotr(uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

// Reads the block as 16 big-endian words and extends them to a 64-word schedule, where each new
// word mixes four earlier ones. It then runs 64 rounds on the copies a to h and adds them back
// into state, which carries the chain across blocks.
void Compress(uint32_t* state, const uint8_t* block) {
    uint32_t w[64];
    MrUtilsBeUint8ToUint32(block, kMrHashSha256BlockSizeInBytes, w);
    for (int i = 16; i < 64; ++i) {
        const uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
        const uint32_t t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + K[i] + w[i];
        const uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

bool Initialised(const MrShaState* context) {
    return context->hashAlgorithmId == kMrHashSha256;
}

}  // namespace

MrStatus MrHashSha256Initialize(MrShaState* context) {
    if (!context) return kMrStatusNullPtrError;
    context->hashAlgorithmId = kMrHashSha256;
    std::memcpy(context->state, kInitialHash, sizeof kInitialHash);
    context->length = 0;
    context->curlen = 0;
    return kMrStatusOk;
}

MrStatus MrHashSha256Update(MrShaState* context, const uint8_t* data, size_t length) {
    if (!context || !data) return kMrStatusNullPtrError;
    // If data started at the context itself, buffering would overwrite its own input, so that
    // overlap is refused.
    if (static_cast<const void*>(data) == static_cast<const void*>(context) || !Initialised(context)) {
        return kMrStatusBadInputError;
    }
    while (length > 0) {
        // When nothing is buffered, whole blocks are compressed straight from the caller's memory.
        // For example, 150 bytes into an empty context take this path twice and leave 22 bytes for
        // the buffer.
        if (context->curlen == 0 && length >= kMrHashSha256BlockSizeInBytes) {
            Compress(context->state, data);
            context->length += 8 * kMrHashSha256BlockSizeInBytes;
            data += kMrHashSha256BlockSizeInBytes;
            length -= kMrHashSha256BlockSizeInBytes;
            continue;
        }
        // Otherwise the buffer is filled up to its free room. The direct path can resume only once
        // a full buffer has been compressed and curlen is 0 again.
        const size_t room = kMrHashSha256BlockSizeInBytes - context->curlen;
        const size_t n = length < room ? length : room;
        std::memcpy(context->buf + context->curlen, data, n);
        context->curlen += static_cast<uint32_t>(n);
        data += n;
        length -= n;
        if (context->curlen == kMrHashSha256BlockSizeInBytes) {
            Compress(context->state, context->buf);
            context->length += 8 * kMrHashSha256BlockSizeInBytes;
            context->curlen = 0;
        }
    }
    return kMrStatusOk;
}

// For a 3-byte tail, 0x80 goes to byte 3, bytes 4 to 55 become zero, and one block holds the
// count. For a 60-byte tail, curlen becomes 61, which is past 56, so that block is zero-filled and
// compressed, and a second block holds only zeros and the count.
MrStatus MrHashSha256Finalize(MrShaState* context, uint8_t* hash) {
    if (!context || !hash) return kMrStatusNullPtrError;
    if (static_cast<const void*>(hash) == static_cast<const void*>(context) || !Initialised(context)) {
        return kMrStatusBadInputError;
    }
    // Update adds to length only per compressed block, so the buffered bytes are counted here.
    context->length += 8ull * context->curlen;
    context->buf[context->curlen++] = 0x80;
    if (context->curlen > kMrHashSha256BlockSizeInBytes - 8) {
        std::memset(context->buf + context->curlen, 0, kMrHashSha256BlockSizeInBytes - context->curlen);
        Compress(context->state, context->buf);
        context->curlen = 0;
    }
    std::memset(context->buf + context->curlen, 0, kMrHashSha256BlockSizeInBytes - 8 - context->curlen);
    MrSerializeUint64(context->length, context->buf + kMrHashSha256BlockSizeInBytes - 8);
    Compress(context->state, context->buf);
    MrUtilsUint32ToBeUint8(context->state, 8, hash);
    // A consumed context must be initialised again before it takes more data.
    context->hashAlgorithmId = kMrHashNone;
    return kMrStatusOk;
}

// Runs the three incremental steps on the caller's context and stops at the first failure. The
// context ends finalised.
MrStatus MrHashSha256Compute(const uint8_t* data, size_t length, MrShaState* context, uint8_t* hash) {
    if (!context || !data) return kMrStatusNullPtrError;
    if (static_cast<const void*>(data) == static_cast<const void*>(context)) return kMrStatusBadInputError;
    if (!hash) return kMrStatusNullPtrError;
    MrStatus status = MrHashSha256Initialize(context);
    if (status == kMrStatusOk) status = MrHashSha256Update(context, data, length);
    if (status == kMrStatusOk) status = MrHashSha256Finalize(context, hash);
    return status;
}

// Refuses a copy onto itself and a source that is finalised or was never initialised. The
// destination receives everything, the buffer included.
MrStatus MrHashSha256Clone(const MrShaState* source, MrShaState* destination) {
    if (!source || !destination) return kMrStatusNullPtrError;
    if (source == destination || !Initialised(source)) return kMrStatusBadInputError;
    *destination = *source;
    return kMrStatusOk;
}

// Layout: the id at 0, the eight state words at 4, the bit count at 36, curlen at 40 and the
// buffer at 44. The layout ends at byte 108.
MrStatus MrHashSha256ExportContext(const MrShaState* context, uint8_t* blob) {
    if (!context || !blob) return kMrStatusNullPtrError;
    if (static_cast<const void*>(blob) == static_cast<const void*>(context) || !Initialised(context)) {
        return kMrStatusBadInputError;
    }
    // The exported bit count has 32 bits; a longer message is refused rather than cut.
    if (context->length > 0xFFFFFFFFull) return kMrStatusLengthError;
    MrSerializeUint32(context->hashAlgorithmId, blob);
    MrUtilsUint32ToBeUint8(context->state, 8, blob + 4);
    MrSerializeUint32(static_cast<uint32_t>(context->length), blob + 36);
    MrSerializeUint32(context->curlen, blob + 40);
    std::memcpy(blob + 44, context->buf, kMrHashSha256BlockSizeInBytes);
    return kMrStatusOk;
}

// The id is checked in the blob, not in the destination, so this can load into a finalised
// context.
MrStatus MrHashSha256ImportContext(const uint8_t* blob, MrShaState* context) {
    if (!context || !blob) return kMrStatusNullPtrError;
    if (static_cast<const void*>(blob) == static_cast<const void*>(context) ||
        MrDeserializeUint32(blob) != kMrHashSha256) {
        return kMrStatusBadInputError;
    }
    const uint32_t curlen = MrDeserializeUint32(blob + 40);
    // Finalize writes the 0x80 byte at buf[curlen], so curlen must stay below the block size.
    if (curlen >= kMrHashSha256BlockSizeInBytes) return kMrStatusBadInputError;
    context->hashAlgorithmId = kMrHashSha256;
    MrUtilsBeUint8ToUint32(blob + 4, 32, context->state);
    context->length = MrDeserializeUint32(blob + 36);
    context->curlen = curlen;
    std::memcpy(context->buf, blob + 44, kMrHashSha256BlockSizeInBytes);
    return kMrStatusOk;
}

// The caller's context and hash buffer serve as scratch. hash keeps the computed digest even when
// the comparison fails.
MrStatus MrHashSha256KAT(MrShaState* context, uint8_t* hash) {
    if (!context || !hash) return kMrStatusNullPtrError;
    const MrStatus status = MrHashSha256Compute(kTest256DataToHash, sizeof kTest256DataToHash, context, hash);
    if (status != kMrStatusOk) return status;
    return std::memcmp(hash, kTest256ExpectedHash, kMrHashSha256OutputSizeInBytes) == 0
               ? kMrStatusOk
               : kMrStatusAlgorithmError;
}
