#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "crg_alg.h"

namespace zorv::crg {

struct CheckSum;

// Feeds bytes to one algorithm's calculator and yields checksums. Starts on the default algorithm
// without initialising it: select or reset before the first computation.
class Calculator {
public:
    Calculator();
    Calculator(const Calculator&) = delete;
    Calculator& operator=(const Calculator&) = delete;

    // Selects an algorithm and starts a fresh computation; an unknown one leaves everything as it was.
    ZeltrakStatus SetCrgAlg(CrgSystemTypes id);
    CrgSystemTypes Alg() const { return impl_->algId; }
    // Starts a fresh computation with the current algorithm.
    ZeltrakStatus Reset();
    ZeltrakStatus Add(const uint8_t* data, size_t length);
    // Finishes the computation into checksum (its significant bytes and algorithm); a further
    // computation needs Reset() or SetCrgAlg.
    ZeltrakStatus Reset(CheckSum& checksum);
    // Copies this calculator's context into a context of the same algorithm.
    ZeltrakStatus Copy(void* destination) const;

private:
    friend ZeltrakStatus CopyCtx(const Calculator* source, Calculator* destination);

    const CrgAlg* impl_;
    std::vector<uint8_t> ctx_;
    std::vector<uint8_t> crg_;
};

// Plain-function forms for callers that hold a pointer.
ZeltrakStatus StepOnCalculator(Calculator* calculator, const uint8_t* data, size_t length);
// Refuses calculators on different algorithms, whose contexts differ in layout.
ZeltrakStatus CopyCtx(const Calculator* source, Calculator* destination);
// The file layer's processor that feeds a Calculator passed as the context.
ZeltrakStatus CalcCallback(void* calculator, const uint8_t* data, size_t length);

}  // namespace zorv::crg
