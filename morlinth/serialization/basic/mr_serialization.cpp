/*
 * Writes and reads fixed-width integers most significant byte first through two templates. The
 * signed forms pass through the unsigned type of the same width, so their bytes form the
 * two's-complement pattern: int16 -2 becomes FF FE. Reading casts back to the signed type.
 */
#include "mr_serialization.h"

namespace {

template <typename Unsigned>
void PutBigEndian(Unsigned value, uint8_t* dst) {
    // Fills from the last byte backward, taking the low 8 bits at each step, so 0x01020304 gives
    // 01 02 03 04.
    for (int i = sizeof(Unsigned) - 1; i >= 0; --i) {
        dst[i] = static_cast<uint8_t>(value);
        value = static_cast<Unsigned>(value >> 8);
    }
}

template <typename Unsigned>
Unsigned GetBigEndian(const uint8_t* src) {
    Unsigned value = 0;
    // Each byte is shifted in at the bottom, so the first byte ends up most significant; the cast
    // keeps the shifted value within the type's width.
    for (unsigned i = 0; i < sizeof(Unsigned); ++i) value = static_cast<Unsigned>((value << 8) | src[i]);
    return value;
}

}  // namespace

void MrSerializeInt8(int8_t value, uint8_t* dst) {
    PutBigEndian(static_cast<uint8_t>(value), dst);
}
void MrSerializeUint8(uint8_t value, uint8_t* dst) {
    PutBigEndian(value, dst);
}
void MrSerializeInt16(int16_t value, uint8_t* dst) {
    PutBigEndian(static_cast<uint16_t>(value), dst);
}
void MrSerializeUint16(uint16_t value, uint8_t* dst) {
    PutBigEndian(value, dst);
}
void MrSerializeInt32(int32_t value, uint8_t* dst) {
    PutBigEndian(static_cast<uint32_t>(value), dst);
}
void MrSerializeUint32(uint32_t value, uint8_t* dst) {
    PutBigEndian(value, dst);
}
void MrSerializeUint64(uint64_t value, uint8_t* dst) {
    PutBigEndian(value, dst);
}

int8_t MrDeserializeInt8(const uint8_t* src) {
    return static_cast<int8_t>(GetBigEndian<uint8_t>(src));
}
uint8_t MrDeserializeUint8(const uint8_t* src) {
    return GetBigEndian<uint8_t>(src);
}
int16_t MrDeserializeInt16(const uint8_t* src) {
    return static_cast<int16_t>(GetBigEndian<uint16_t>(src));
}
uint16_t MrDeserializeUint16(const uint8_t* src) {
    return GetBigEndian<uint16_t>(src);
}
int32_t MrDeserializeInt32(const uint8_t* src) {
    return static_cast<int32_t>(GetBigEndian<uint32_t>(src));
}
uint32_t MrDeserializeUint32(const uint8_t* src) {
    return GetBigEndian<uint32_t>(src);
}
uint64_t MrDeserializeUint64(const uint8_t* src) {
    return GetBigEndian<uint64_t>(src);
}
int64_t MrDeserializeInt64(const uint8_t* src) {
    return static_cast<int64_t>(GetBigEndian<uint64_t>(src));
}
