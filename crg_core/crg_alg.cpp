/*
 * Holds the fixed table of three checksum algorithms. Each row gives the id, readable name,
 * context size, output size and significant size, plus the init, step, finalise and clone
 * functions. Lookups by id or by name return pointers into this static table, so the rows live for
 * the whole program and can be compared by address, as CopyCtx does.
 */
#include "crg_alg.h"

#include "fips_crg_calculator.h"
#include "gost_crg_calculator.h"

namespace zorv::crg {

// The GOST rows keep their whole output as significant; the FIPS row keeps 8 bytes of its
// HMAC-SHA256 output.
const CrgAlg algorithms[3] = {
    {kCrgSystemGostV2, "GOSTv2", kGostCrgCalculatorContextSize, kMrCipherGost89MacOutputSizeInBytes,
     kMrCipherGost89MacOutputSizeInBytes, GostV2CrgInit, GostV2CrgStep, GostV2CrgFinalize, GostCrgClone},
    {kCrgSystemGostV1, "GOSTv1", kGostCrgCalculatorContextSize, kMrCipherGost89MacOutputSizeInBytes,
     kMrCipherGost89MacOutputSizeInBytes, GostV1CrgInit, GostV1CrgStep, GostV1CrgFinalize, GostCrgClone},
    {kCrgSystemFipsV1, "FIPS", kFipsCrgCalculatorContextSize, kMrHmacSHA256OutputSizeInBytes, 8, FipsCrgInit,
     FipsCrgStep, FipsCrgFinalize, FipsCrgClone},
};

ZeltrakStatus GetAlg(CrgSystemTypes id, const CrgAlg** alg) {
    if (!alg) return kZeltrakInvalidParameter;
    switch (id) {
        case kCrgSystemGostV2:
            *alg = &algorithms[0];
            return kZeltrakOk;
        case kCrgSystemGostV1:
            *alg = &algorithms[1];
            return kZeltrakOk;
        case kCrgSystemFipsV1:
            *alg = &algorithms[2];
            return kZeltrakOk;
        default:
            return kZeltrakNotSupported;
    }
}

ZeltrakStatus GetAlgByName(std::string_view name, const CrgAlg** alg) {
    if (!alg) return kZeltrakInvalidParameter;
    for (const CrgAlg& row : algorithms) {
        // Names compare exactly, so any other spelling or case is not supported.
        if (name == row.readableName) {
            *alg = &row;
            return kZeltrakOk;
        }
    }
    return kZeltrakNotSupported;
}

const CrgAlg& DefaultAlg() {
    // This is the GOSTv2 row, which every Calculator starts with.
    return algorithms[0];
}

}  // namespace zorv::crg
