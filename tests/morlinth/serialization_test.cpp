/*
 * Tests for the byte-level helpers: fixed-width integers are written most significant byte first
 * and read back, base16 text is encoded and decoded with its status codes, and bytes are packed
 * into little- and big-endian words and back. The base16 and byte-order tests fill their outputs
 * with a sentinel first, so any byte a call leaves untouched shows up in the comparison.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mr_base16.h"
#include "mr_serialization.h"
#include "mr_utils.h"

namespace {

using Bytes = std::vector<uint8_t>;

// 0x01020304 comes out as the bytes 1, 2, 3, 4 whatever the host byte order, and the matching
// reader rebuilds the same value from them.
TEST(Serialization, WritesMostSignificantByteFirstAndReadsBack) {
    // One 8-byte scratch buffer serves every call, and each check reads only the width that was
    // just written.
    uint8_t b[8];
    MrSerializeUint32(0x01020304u, b);
    EXPECT_EQ(Bytes(b, b + 4), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(MrDeserializeUint32(b), 0x01020304u);
    MrSerializeUint64(0x0102030405060708ull, b);
    EXPECT_EQ(Bytes(b, b + 8), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(MrDeserializeUint64(b), 0x0102030405060708ull);
    // Signed values are stored in two's complement, so -2 as a 16-bit value is the two bytes 0xFF
    // 0xFE.
    MrSerializeInt16(-2, b);
    EXPECT_EQ(Bytes(b, b + 2), (Bytes{0xFF, 0xFE}));
    EXPECT_EQ(MrDeserializeInt16(b), -2);
    MrSerializeInt32(-1, b);
    EXPECT_EQ(MrDeserializeInt32(b), -1);
    // The unsigned reader gives 0xFFFFFFFF for the same four bytes, so the signed and unsigned
    // readers share one bit pattern.
    EXPECT_EQ(MrDeserializeUint32(b), 0xFFFFFFFFu);
    MrSerializeUint16(0xABCD, b);
    EXPECT_EQ(MrDeserializeUint16(b), 0xABCD);
    MrSerializeInt8(-128, b);
    // -128 is stored as the single byte 0x80.
    EXPECT_EQ(b[0], 0x80);
    EXPECT_EQ(MrDeserializeInt8(b), -128);
    MrSerializeUint8(0x7F, b);
    EXPECT_EQ(MrDeserializeUint8(b), 0x7F);
    // The top and bottom bits are both set, so the signed 64-bit reader must return the negative
    // value with the same two's complement pattern.
    MrSerializeUint64(0x8000000000000001ull, b);
    EXPECT_EQ(MrDeserializeInt64(b), static_cast<int64_t>(0x8000000000000001ull));
}

// Encoding writes exactly two characters per byte and no terminator, so the last two '#' of the
// 8-character buffer must survive.
TEST(Base16, EncodesUpperCaseHighNibbleFirstWithoutTerminator) {
    // 0x00 checks that each byte gets two digits, 0xAB checks the upper-case letters, and 0x9F
    // checks a digit high nibble with a letter low nibble.
    const uint8_t bytes[] = {0x00, 0xAB, 0x9F};
    std::string text(8, '#');
    ASSERT_EQ(MrBase16Encode(bytes, 3, text.data()), kMrStatusOk);
    EXPECT_EQ(text, "00AB9F##");
    // A null pointer on either side gives kMrStatusNullPtrError.
    EXPECT_EQ(MrBase16Encode(nullptr, 1, text.data()), kMrStatusNullPtrError);
    EXPECT_EQ(MrBase16Encode(bytes, 1, nullptr), kMrStatusNullPtrError);
}

TEST(Base16, DecodesTable) {
    struct Case {
        std::string text;
        MrStatus status;
        Bytes bytes;  // the bytes written, in a buffer of 0xEE
    };
    // Decoding stores bytes as it goes. In "12 4" and "12x4" the valid first pair 0x12 is already
    // written before the bad character is reached. An odd length such as "123" is refused before
    // anything is written. In "0G" the first pair fails, so nothing is stored. Hex letters are
    // accepted in either case.
    const std::vector<Case> cases = {
        {"00ab", kMrStatusOk, {0x00, 0xAB, 0xEE}},
        {"00AB", kMrStatusOk, {0x00, 0xAB, 0xEE}},
        {"fF09", kMrStatusOk, {0xFF, 0x09, 0xEE}},
        {"", kMrStatusOk, {0xEE, 0xEE, 0xEE}},
        {"0G", kMrStatusBadInputError, {0xEE, 0xEE, 0xEE}},
        {"12 4", kMrStatusBadInputError, {0x12, 0xEE, 0xEE}},
        {"123", kMrStatusLengthError, {0xEE, 0xEE, 0xEE}},
        {"12x4", kMrStatusBadInputError, {0x12, 0xEE, 0xEE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Three bytes of 0xEE: no case decodes more than two bytes, so the third byte must always
        // stay 0xEE.
        Bytes out(3, 0xEE);
        EXPECT_EQ(MrBase16Decode(c.text.data(), c.text.size(), out.data()), c.status);
        EXPECT_EQ(out, c.bytes);
    }
    uint8_t out[1];
    EXPECT_EQ(MrBase16Decode(nullptr, 2, out), kMrStatusNullPtrError);
    EXPECT_EQ(MrBase16Decode("00", 2, nullptr), kMrStatusNullPtrError);
}

// Little-endian packing puts byte i into bits 8*(i%4) of word i/4, so {1,2,3,4} gives 0x04030201.
// A partial tail is zero-filled in its high bits: the lone fifth byte gives 0x00000005 and
// replaces the whole sentinel.
TEST(ByteOrder, LittleEndianWordsWithPartialTail) {
    const uint8_t bytes[] = {1, 2, 3, 4, 5};
    uint32_t words[2] = {0xDEADBEEF, 0xDEADBEEF};
    MrUtilsLeUint8ToUint32(bytes, 5, words);
    EXPECT_EQ(words[0], 0x04030201u);
    EXPECT_EQ(words[1], 0x00000005u);
    uint8_t back[8];
    // Unpacking two whole words writes all 8 bytes, so the tail's zero padding comes back as three
    // zero bytes.
    MrUtilsLeUint32ToUint8(words, 2, back);
    EXPECT_EQ(Bytes(back, back + 8), (Bytes{1, 2, 3, 4, 5, 0, 0, 0}));

    // In the 16-bit variant, 5 bytes fill three halves, and the last half is 0x0005 with a zero
    // high byte.
    uint16_t halves[3] = {0xBEEF, 0xBEEF, 0xBEEF};
    MrUtilsLeUint8ToUint16(bytes, 5, halves);
    EXPECT_EQ(halves[0], 0x0201);
    EXPECT_EQ(halves[2], 0x0005);
    uint8_t back16[6];
    MrUtilsLeUint16ToUint8(halves, 3, back16);
    EXPECT_EQ(Bytes(back16, back16 + 6), (Bytes{1, 2, 3, 4, 5, 0}));
}

// Big-endian packing fills whole words only. Of the 7 bytes, bytes 1 to 4 make 0x01020304, and the
// 3 trailing bytes leave words[1] as its sentinel.
TEST(ByteOrder, BigEndianWordsIgnoreTrailingBytes) {
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7};
    uint32_t words[2] = {0xDEADBEEF, 0xDEADBEEF};
    MrUtilsBeUint8ToUint32(bytes, 7, words);
    EXPECT_EQ(words[0], 0x01020304u);
    EXPECT_EQ(words[1], 0xDEADBEEFu);
    // The XOR variant combines each big-endian word into the value already there, so XORing
    // 0x01020304 into itself gives 0.
    MrUtilsBeUint8XORToUint32(bytes, 4, words);
    EXPECT_EQ(words[0], 0u);
    const uint32_t value = 0xA1B2C3D4u;
    uint8_t out[4];
    // One word is written back as four bytes, most significant byte first.
    MrUtilsUint32ToBeUint8(&value, 1, out);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{0xA1, 0xB2, 0xC3, 0xD4}));
}

}  // namespace
