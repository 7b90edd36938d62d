/*
 * Copies contexts and moves them to and from a fixed big-endian blob through the serialization
 * helpers. The layout is bufferPointer at 0, the buffer from 4, the meshing period at 12, the
 * current meshing length at 16, the mode at 20, the 64-bit processed count at 24 and the cipher
 * state at 32. The cipher state holds the IV words at +0 and +4 and one byte per meshing flag at
 * +8 and +9, which makes 42 bytes in all. Import reads back the same offsets.
 */
#include "mr_cipher_gost89.h"
#include "mr_serialization.h"

namespace {

// The largest value a 32-bit blob field holds; both 64-bit meshing counts are compared with it
// before they are narrowed.
constexpr uint64_t kMax32 = 0xFFFFFFFFu;

}  // namespace

MrStatus MrCipherStateClone(const MrCipherState* src, MrCipherState* dst) {
    if (!src || !dst) return kMrStatusNullPtrError;
    *dst = *src;
    return kMrStatusOk;
}

MrStatus MrCipherStateExportContext(const MrCipherState* state, uint8_t* blob) {
    if (!state || !blob) return kMrStatusNullPtrError;
    MrSerializeUint32(state->iv[0], blob);
    MrSerializeUint32(state->iv[1], blob + 4);
    MrSerializeUint8(state->keyMeshingNeeded ? 1 : 0, blob + 8);
    MrSerializeUint8(state->ivMeshingNeeded ? 1 : 0, blob + 9);
    return kMrStatusOk;
}

MrStatus MrCipherStateImportContext(const uint8_t* blob, MrCipherState* state) {
    if (!state || !blob) return kMrStatusNullPtrError;
    state->iv[0] = MrDeserializeUint32(blob);
    state->iv[1] = MrDeserializeUint32(blob + 4);
    // Any non-zero byte reads as true, which matches the 1 or 0 that export writes.
    state->keyMeshingNeeded = MrDeserializeUint8(blob + 8) != 0;
    state->ivMeshingNeeded = MrDeserializeUint8(blob + 9) != 0;
    return kMrStatusOk;
}

MrStatus MrCipherGost89Clone(const MrCipherGost89Context* src, MrCipherGost89Context* dst) {
    if (!src || !dst) return kMrStatusNullPtrError;
    // The destination keeps its own m and s; every other field is copied from src.
    const uint8_t m = dst->m, s = dst->s;
    *dst = *src;
    dst->m = m;
    dst->s = s;
    return kMrStatusOk;
}

MrStatus MrCipherGost89ExportContext(const MrCipherGost89Context* context, uint8_t* blob) {
    if (!context || !blob) return kMrStatusNullPtrError;
    // The blob keeps 32-bit meshing counts; a larger one is refused rather than cut.
    if (context->meshingPeriod > kMax32 || context->meshingCurrentLength > kMax32)
        return kMrStatusLengthError;
    // Writing starts only after the range check, so a refused export leaves blob untouched.
    MrSerializeUint32(context->bufferPointer, blob);
    for (size_t i = 0; i < kMrCipherGost89BlockSizeInBytes; ++i) blob[4 + i] = context->buffer[i];
    MrSerializeUint32(static_cast<uint32_t>(context->meshingPeriod), blob + 12);
    MrSerializeUint32(static_cast<uint32_t>(context->meshingCurrentLength), blob + 16);
    MrSerializeUint32(context->mode, blob + 20);
    MrSerializeUint64(context->totalProcessed, blob + 24);
    // The cipher state's 10 bytes come last, ending at offset 42; its status becomes the call's
    // status.
    return MrCipherStateExportContext(&context->cipherState, blob + 32);
}

MrStatus MrCipherGost89ImportContext(const uint8_t* blob, MrCipherGost89Context* context) {
    if (!context || !blob) return kMrStatusNullPtrError;
    context->bufferPointer = MrDeserializeUint32(blob);
    for (size_t i = 0; i < kMrCipherGost89BlockSizeInBytes; ++i) context->buffer[i] = blob[4 + i];
    context->meshingPeriod = MrDeserializeUint32(blob + 12);
    context->meshingCurrentLength = MrDeserializeUint32(blob + 16);
    context->mode = static_cast<MrCipherGost89Mode>(MrDeserializeUint32(blob + 20));
    context->totalProcessed = MrDeserializeUint64(blob + 24);
    return MrCipherStateImportContext(blob + 32, &context->cipherState);
}

MrCipherState* MrCipherGost89GetCipherState(MrCipherGost89Context* context) {
    // Returns a pointer into the context itself, so it stays valid only as long as the context
    // does; a null context gives null.
    return context ? &context->cipherState : nullptr;
}

uint64_t MrCipherGetProcessedLength(const MrCipherGost89Context* context) {
    // A null context and a freshly initialised one both give 0.
    return context ? context->totalProcessed : 0;
}
