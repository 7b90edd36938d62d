/*
 * Converts between byte arrays and 16- or 32-bit words in either byte order. The byte-to-word
 * loops step through src in word-sized strides and index res by the byte offset divided by the
 * word size.
 */
#include "mr_utils.h"

namespace {

uint32_t BigEndianWord(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

}  // namespace

void MrUtilsLeUint8ToUint32(const uint8_t* src, size_t srcLen, uint32_t* res) {
    for (size_t i = 0; i < srcLen; i += 4) {
        uint32_t word = 0;
        // For example, the five bytes 01 02 03 04 05 give 0x04030201 and 0x00000005.
        for (size_t j = 0; j < 4 && i + j < srcLen; ++j) word |= uint32_t{src[i + j]} << (8 * j);
        res[i / 4] = word;
    }
}

void MrUtilsLeUint32ToUint8(const uint32_t* src, size_t srcLen, uint8_t* res) {
    for (size_t i = 0; i < srcLen; ++i) {
        for (size_t j = 0; j < 4; ++j) res[4 * i + j] = static_cast<uint8_t>(src[i] >> (8 * j));
    }
}

void MrUtilsLeUint8ToUint16(const uint8_t* src, size_t srcLen, uint16_t* res) {
    for (size_t i = 0; i < srcLen; i += 2) {
        // A missing high byte reads as zero, so the loop never reads past src.
        const uint16_t high = i + 1 < srcLen ? src[i + 1] : 0;
        res[i / 2] = static_cast<uint16_t>(src[i] | (high << 8));
    }
}

void MrUtilsLeUint16ToUint8(const uint16_t* src, size_t srcLen, uint8_t* res) {
    for (size_t i = 0; i < srcLen; ++i) {
        res[2 * i] = static_cast<uint8_t>(src[i]);
        res[2 * i + 1] = static_cast<uint8_t>(src[i] >> 8);
    }
}

void MrUtilsBeUint8ToUint32(const uint8_t* src, size_t srcLen, uint32_t* res) {
    // The condition i + 4 <= srcLen keeps the last four-byte read inside src.
    for (size_t i = 0; i + 4 <= srcLen; i += 4) res[i / 4] = BigEndianWord(src + i);
}

void MrUtilsBeUint8XORToUint32(const uint8_t* src, size_t srcLen, uint32_t* res) {
    for (size_t i = 0; i + 4 <= srcLen; i += 4) res[i / 4] ^= BigEndianWord(src + i);
}

void MrUtilsUint32ToBeUint8(const uint32_t* src, size_t srcLen, uint8_t* res) {
    for (size_t i = 0; i < srcLen; ++i) {
        // The shift starts at 24, so 0x01020304 writes 01 02 03 04.
        for (size_t j = 0; j < 4; ++j) res[4 * i + j] = static_cast<uint8_t>(src[i] >> (24 - 8 * j));
    }
}
