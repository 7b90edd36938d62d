/*
 * Converts bytes to and from hexadecimal text, two digits per byte, high nibble first; decoding
 * accepts either letter case.
 */
#include "mr_base16.h"

namespace {

// Returns -1 for any character that is not a hex digit, which Decode turns into bad input.
int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

MrStatus MrBase16Encode(const uint8_t* src, size_t srcSize, char* dst) {
    if (!src || !dst) return kMrStatusNullPtrError;
    // src[i] >> 4 and src[i] & 0x0F both fall in 0..15, inside the 16 digits, so 0x3A writes '3'
    // then 'A'.
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (size_t i = 0; i < srcSize; ++i) {
        dst[2 * i] = kDigits[src[i] >> 4];
        dst[2 * i + 1] = kDigits[src[i] & 0x0F];
    }
    return kMrStatusOk;
}

MrStatus MrBase16Decode(const char* src, size_t srcLen, uint8_t* dst) {
    if (!src || !dst) return kMrStatusNullPtrError;
    if (srcLen % 2 != 0) return kMrStatusLengthError;
    for (size_t i = 0; i < srcLen; i += 2) {
        const int high = DigitValue(src[i]);
        const int low = DigitValue(src[i + 1]);
        if (high < 0 || low < 0) return kMrStatusBadInputError;
        dst[i / 2] = static_cast<uint8_t>((high << 4) | low);
    }
    return kMrStatusOk;
}
