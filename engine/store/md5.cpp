/*
 * Computes MD5 over bytes fed in any number of pieces. Update keeps the running bit count and up
 * to 63 pending bytes in buffer_, and hands each full 64-byte block to Transform, which mixes it
 * into the four state words. Final pads the message, appends its bit length and stores the digest
 * bytes, which Hex renders. Final does not reset the object, so a new message needs Init first,
 * which digestString does itself.
 */
#include "md5.h"

#include <cstdio>
#include <cstring>

namespace {

// Per-step additive constants for Transform, indexed by the step number 0 to 63.
constexpr uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Per-step rotation amounts; four values repeat within each group of sixteen steps.
constexpr unsigned kShifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                  5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                  4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                  6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// Every n comes from kShifts and lies between 4 and 23, so neither shift is by 32.
uint32_t RotateLeft(uint32_t x, unsigned n) { return (x << n) | (x >> (32 - n)); }

}  // namespace

MD5::MD5() { Init(); }

// Besides setting the starting state, clears the count and every buffer, so one object can be
// reused for a new message.
void MD5::Init() {
    state_[0] = 0x67452301;
    state_[1] = 0xefcdab89;
    state_[2] = 0x98badcfe;
    state_[3] = 0x10325476;
    bitCount_ = 0;
    std::memset(buffer_, 0, sizeof buffer_);
    std::memset(digest_, 0, sizeof digest_);
    std::memset(digestText_, 0, sizeof digestText_);
}

void MD5::Transform(const unsigned char block[64]) {
    uint32_t words[16];
    for (int i = 0; i < 16; ++i) {
        // Words are assembled low byte first, whatever the host's byte order.
        words[i] = static_cast<uint32_t>(block[i * 4]) | static_cast<uint32_t>(block[i * 4 + 1]) << 8 |
                   static_cast<uint32_t>(block[i * 4 + 2]) << 16 | static_cast<uint32_t>(block[i * 4 + 3]) << 24;
    }
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    // Each group of 16 steps picks its own mixing function and order of message words: step 17,
    // for example, uses word (5*17+1)%16 = 6.
    for (unsigned i = 0; i < 64; ++i) {
        uint32_t f;
        unsigned g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        const uint32_t rotated = RotateLeft(a + f + kSines[i] + words[g], kShifts[i]);
        a = d;
        d = c;
        c = b;
        b = b + rotated;
    }
    // The block's result is added to the state rather than stored over it.
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
}

void MD5::Update(const unsigned char* bytes, unsigned length) {
    // Counts the bytes already waiting in buffer_ before the new length is added. With 60 waiting
    // and 10 new, 4 complete the buffer, which is transformed; the loop then does nothing, and the
    // last 6 go to the buffer's start.
    unsigned used = static_cast<unsigned>((bitCount_ / 8) % 64);
    bitCount_ += static_cast<uint64_t>(length) * 8;
    unsigned offset = 0;
    if (used > 0) {
        const unsigned take = length < 64 - used ? length : 64 - used;
        std::memcpy(buffer_ + used, bytes, take);
        offset = take;
        // Too few bytes to complete a block: everything stays buffered and nothing is transformed.
        if (used + take < 64) return;
        Transform(buffer_);
    }
    for (; offset + 64 <= length; offset += 64) Transform(bytes + offset);
    std::memcpy(buffer_, bytes + offset, length - offset);
}

void MD5::Final() {
    unsigned char lengthBytes[8];
    // The length is captured before padding, because the padding's own Update raises bitCount_.
    for (int i = 0; i < 8; ++i) lengthBytes[i] = static_cast<unsigned char>(bitCount_ >> (8 * i));
    const unsigned used = static_cast<unsigned>((bitCount_ / 8) % 64);
    static const unsigned char kPadding[64] = {0x80};
    // Pads to 56 bytes past a block boundary so that the 8 length bytes end a block. With 10 bytes
    // waiting it adds 46; with 60 waiting it adds 60, reaching 120 = 64 + 56. The first padding
    // byte is 0x80 and the rest are zeros.
    Update(kPadding, used < 56 ? 56 - used : 120 - used);
    Update(lengthBytes, 8);
    // The digest bytes are taken from the state words low byte first.
    for (int i = 0; i < 16; ++i) digest_[i] = static_cast<unsigned char>(state_[i / 4] >> (8 * (i % 4)));
}

// Resets first, so any earlier Update is discarded. The returned pointer is digestText_, which the
// next call overwrites.
const char* MD5::digestString(const char* text) {
    Init();
    Update(reinterpret_cast<const unsigned char*>(text), static_cast<unsigned>(std::strlen(text)));
    Final();
    std::snprintf(digestText_, sizeof digestText_, "%s", Hex().c_str());
    return digestText_;
}

std::string MD5::Hex() const {
    char text[33];
    for (int i = 0; i < 16; ++i) std::snprintf(text + i * 2, 3, "%02X", digest_[i]);
    return text;
}

// The pointer returned by the temporary is copied into the result string before the temporary
// ends.
std::string MD5::HexDigest(const std::string& text) { return MD5().digestString(text.c_str()); }
