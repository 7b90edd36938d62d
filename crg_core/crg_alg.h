#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "crg_system_types.h"
#include "zeltrak_status.h"

// The calculator functions behind each algorithm, over an opaque context.
using ZeltrakCalcInit = ZeltrakStatus (*)(void* context);
using ZeltrakCalcStep = ZeltrakStatus (*)(void* context, const uint8_t* data, size_t length);
using ZeltrakCalcFinalize = ZeltrakStatus (*)(void* context, uint8_t* output);
using ZeltrakCalcClone = ZeltrakStatus (*)(const void* source, void* destination);

namespace zorv::crg {

struct CrgAlg {
    CrgSystemTypes algId;
    const char* readableName;
    size_t contextSize_;
    size_t outputSize_;
    size_t significantSize_;  // leading output bytes that form the stored checksum
    ZeltrakCalcInit init_;
    ZeltrakCalcStep step_;
    ZeltrakCalcFinalize final_;
    ZeltrakCalcClone clone_;
};

// GOSTv2 (the default), GOSTv1, FIPS.
extern const CrgAlg algorithms[3];

ZeltrakStatus GetAlg(CrgSystemTypes id, const CrgAlg** alg);
// The whole name, case-sensitively.
ZeltrakStatus GetAlgByName(std::string_view name, const CrgAlg** alg);
const CrgAlg& DefaultAlg();

}  // namespace zorv::crg
