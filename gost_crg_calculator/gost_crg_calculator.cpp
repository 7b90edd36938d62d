/*
 * Connects the library's GOST MAC to the calculator interface. Each Init, Step and Finalize casts
 * the caller's opaque context to GostCrgCalculatorContext and passes its MAC state together with a
 * fixed expanded S-box and a masked key. The context stores neither the S-box nor the key, so
 * every call in one run must use the same variant's functions. Mixing GOSTv2 and GOSTv1 calls
 * feeds one state under two keys.
 */
#include "gost_crg_calculator.h"

#include <cstring>

#include "gost_crg_keys.h"
#include "mr_gost89_param_sets.h"

namespace {

// Each key points at its two share arrays. The library adds them word by word when a round needs
// the key, so no clear copy is built here.
const MrKeySymmetric kGostV2Key{kFixedKeyUnderMask, kFixedKeyMask};
const MrKeySymmetric kGostV1Key{kOldFixedKeyUnderMask, kOldFixedKeyMask};

const uint32_t* GostV2Sbox() {
    return kMrParamExpandedSboxId_Gost28147_89_CryptoPro_A_ParamSet;
}
const uint32_t* GostV1Sbox() {
    return kMrParamExpandedSboxId_Gost28147_89_Zorv_Qalt_ParamSet;
}

// Stores the library's raw status in the context for diagnosis and turns every non-OK status into
// kZeltrakMrCallError.
ZeltrakStatus Record(GostCrgCalculatorContext* context, MrStatus status) {
    context->lastMrCallStatus_ = static_cast<uint32_t>(status);
    return status == kMrStatusOk ? kZeltrakOk : kZeltrakMrCallError;
}

// Shared by both variants. The sbox and key arguments choose which MAC this call continues.
ZeltrakStatus Step(void* context, const uint8_t* data, size_t length, const uint32_t* sbox,
                   const MrKeySymmetric& key) {
    if (!context) return kZeltrakInvalidParameter;
    auto* ctx = static_cast<GostCrgCalculatorContext*>(context);
    size_t taken = 0;
    const ZeltrakStatus status =
        Record(ctx, MrCipherGost89MacUpdate(&ctx->macCtx_, sbox, &key, data, length, &taken));
    if (status != kZeltrakOk) return status;
    // If the call reports success but took fewer bytes than it was given, this still counts as a
    // failure, so a partly absorbed chunk never appears done.
    return taken == length ? kZeltrakOk : kZeltrakMrCallError;
}

ZeltrakStatus Finalize(void* context, uint8_t* output, const uint32_t* sbox, const MrKeySymmetric& key) {
    if (!context || !output) return kZeltrakInvalidParameter;
    auto* ctx = static_cast<GostCrgCalculatorContext*>(context);
    return Record(ctx, MrCipherGost89MacFinalize(&ctx->macCtx_, sbox, &key, output));
}

}  // namespace

ZeltrakStatus GostV2CrgInit(void* context) {
    if (!context) return kZeltrakInvalidParameter;
    auto* ctx = static_cast<GostCrgCalculatorContext*>(context);
    return Record(
        ctx, MrCipherGost89MacInitialize(&ctx->macCtx_, GostV2Sbox(), &kGostV2Key, kMrCipherGost89NoMeshing));
}

ZeltrakStatus GostV2CrgStep(void* context, const uint8_t* data, size_t length) {
    return Step(context, data, length, GostV2Sbox(), kGostV2Key);
}

ZeltrakStatus GostV2CrgFinalize(void* context, uint8_t* output) {
    return Finalize(context, output, GostV2Sbox(), kGostV2Key);
}

// GOSTv1 has its own initialiser, which sets the variant mode. Its Step and Finalize then go
// through the standard MAC calls, which act on that mode.
ZeltrakStatus GostV1CrgInit(void* context) {
    if (!context) return kZeltrakInvalidParameter;
    auto* ctx = static_cast<GostCrgCalculatorContext*>(context);
    return Record(
        ctx, MrZorvQalt28MacInitialize(&ctx->macCtx_, GostV1Sbox(), &kGostV1Key, kMrCipherGost89NoMeshing));
}

ZeltrakStatus GostV1CrgStep(void* context, const uint8_t* data, size_t length) {
    return Step(context, data, length, GostV1Sbox(), kGostV1Key);
}

ZeltrakStatus GostV1CrgFinalize(void* context, uint8_t* output) {
    return Finalize(context, output, GostV1Sbox(), kGostV1Key);
}

// A byte copy is enough because the context holds only values and no pointers. The copy continues
// from the same point, saved status included.
ZeltrakStatus GostCrgClone(const void* source, void* destination) {
    if (!source || !destination) return kZeltrakInvalidParameter;
    std::memcpy(destination, source, sizeof(GostCrgCalculatorContext));
    return kZeltrakOk;
}
