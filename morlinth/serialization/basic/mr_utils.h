#pragma once

#include <cstddef>
#include <cstdint>

// Byte-order conversions between byte arrays and words. srcLen counts bytes for the byte-to-word
// functions and words for the word-to-byte ones; the caller provides the room.

// Little-endian; 1 to 3 trailing bytes form one more word whose missing high bytes are zero.
void MrUtilsLeUint8ToUint32(const uint8_t* src, size_t srcLen, uint32_t* res);
void MrUtilsLeUint32ToUint8(const uint32_t* src, size_t srcLen, uint8_t* res);
// Little-endian; an odd trailing byte becomes one more value whose high byte is zero.
void MrUtilsLeUint8ToUint16(const uint8_t* src, size_t srcLen, uint16_t* res);
void MrUtilsLeUint16ToUint8(const uint16_t* src, size_t srcLen, uint8_t* res);
// Big-endian over the first 4 * (srcLen / 4) bytes; trailing bytes are ignored.
void MrUtilsBeUint8ToUint32(const uint8_t* src, size_t srcLen, uint32_t* res);
// As MrUtilsBeUint8ToUint32, each word XORed into the word already in res.
void MrUtilsBeUint8XORToUint32(const uint8_t* src, size_t srcLen, uint32_t* res);
void MrUtilsUint32ToBeUint8(const uint32_t* src, size_t srcLen, uint8_t* res);
