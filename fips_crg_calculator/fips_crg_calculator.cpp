/*
 * Computes an HMAC-SHA256 under a fixed built-in key through four functions on an untyped context,
 * which must point to a FipsCrgCalculatorContext. The order is Init, then Step for each piece of
 * data, then Finalize. Each of these three stores the library's raw status in the context and
 * turns any failure into kZeltrakMrCallError.
 */
#include "fips_crg_calculator.h"

#include <cstring>

// Used directly as the padded HMAC key: all 64 bytes are key.
const uint8_t fipsHMACKey[kMrHmacSHA256BlockSizeInBytes] = {
    0x6B, 0x90, 0xD9, 0x2D, 0x6A, 0x04, 0xC4, 0xE0, 0x2F, 0x3D, 0x4B, 0x82, 0xA8, 0x2D, 0x30, 0xC3,
    0x5F, 0x3D, 0x84, 0xB6, 0xD0, 0x3D, 0x29, 0xD4, 0xC4, 0x9A, 0x1C, 0x7C, 0x10, 0xA1, 0xD7, 0x95,
    0x76, 0x26, 0x11, 0x38, 0x27, 0x34, 0x23, 0x37, 0x12, 0x54, 0x44, 0x49, 0x61, 0x99, 0x13, 0x15,
    0x39, 0x33, 0x87, 0x17, 0x68, 0x21, 0x59, 0x71, 0x71, 0x52, 0x71, 0x55, 0x34, 0x49, 0x82, 0x93,
};

namespace {

// The raw MrStatus is kept in the context because the mapped status no longer holds the library's
// own reason.
ZeltrakStatus Record(FipsCrgCalculatorContext* context, MrStatus status) {
    context->lastMrCallStatus_ = static_cast<uint32_t>(status);
    return status == kMrStatusOk ? kZeltrakOk : kZeltrakMrCallError;
}

}  // namespace

ZeltrakStatus FipsCrgInit(void* context) {
    if (!context) return kZeltrakInvalidParameter;
    auto* ctx = static_cast<FipsCrgCalculatorContext*>(context);
    return Record(ctx, MrHmacSHA256Initialize(&ctx->hmacCtx_, fipsHMACKey));
}

ZeltrakStatus FipsCrgStep(void* context, const uint8_t* data, size_t length) {
    if (!context) return kZeltrakInvalidParameter;
    auto* ctx = static_cast<FipsCrgCalculatorContext*>(context);
    return Record(ctx, MrHmacSHA256Update(&ctx->hmacCtx_, data, length));
}

ZeltrakStatus FipsCrgFinalize(void* context, uint8_t* output) {
    if (!context || !output) return kZeltrakInvalidParameter;
    auto* ctx = static_cast<FipsCrgCalculatorContext*>(context);
    return Record(ctx, MrHmacSHA256Finalize(&ctx->hmacCtx_, output));
}

ZeltrakStatus FipsCrgClone(const void* source, void* destination) {
    if (!source || !destination) return kZeltrakInvalidParameter;
    // Copies the whole context byte for byte, with the running HMAC state and the last status
    // included, overwriting whatever the destination held.
    std::memcpy(destination, source, sizeof(FipsCrgCalculatorContext));
    return kZeltrakOk;
}
