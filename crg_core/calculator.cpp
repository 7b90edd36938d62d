/*
 * Runs one checksum algorithm through a table row of function pointers and keeps the algorithm's
 * context and output in owned byte vectors sized from that row. SetCrgAlg swaps the row and
 * resizes the buffers, Add feeds steps, and the Reset overload taking a CheckSum finalises into
 * it. The free functions wrap these for callers that hold pointers and for the file callback.
 */
#include "calculator.h"

#include "check_sum.h"

namespace zorv::crg {

Calculator::Calculator()
    : impl_(&DefaultAlg()), ctx_(DefaultAlg().contextSize_), crg_(DefaultAlg().outputSize_) {}

ZeltrakStatus Calculator::SetCrgAlg(CrgSystemTypes id) {
    // For the same algorithm there is no resize, only the re-initialisation below, so SetCrgAlg
    // also serves as a reset.
    if (id != impl_->algId) {
        const CrgAlg* row = nullptr;
        // The lookup fails before any buffer is changed, so the old algorithm stays intact.
        if (const ZeltrakStatus status = GetAlg(id, &row)) return status;
        ctx_.resize(row->contextSize_);
        crg_.resize(row->outputSize_);
        impl_ = row;
    }
    return impl_->init_(ctx_.data());
}

ZeltrakStatus Calculator::Reset() {
    return impl_->init_(ctx_.data());
}

ZeltrakStatus Calculator::Add(const uint8_t* data, size_t length) {
    // Zero-length input never reaches the step function, so a null data pointer with length 0 is
    // accepted.
    if (length == 0) return kZeltrakOk;
    return impl_->step_(ctx_.data(), data, length);
}

ZeltrakStatus Calculator::Reset(CheckSum& checksum) {
    if (const ZeltrakStatus status = impl_->final_(ctx_.data(), crg_.data())) return status;
    // Only the significant prefix is kept; for the FIPS row that is 8 bytes of the output.
    checksum.crg_.assign(crg_.begin(), crg_.begin() + static_cast<std::ptrdiff_t>(impl_->significantSize_));
    checksum.alg_ = impl_->algId;
    return kZeltrakOk;
}

ZeltrakStatus Calculator::Copy(void* destination) const {
    return impl_->clone_(ctx_.data(), destination);
}

ZeltrakStatus StepOnCalculator(Calculator* calculator, const uint8_t* data, size_t length) {
    if (!calculator) return kZeltrakInvalidParameter;
    return calculator->Add(data, length);
}

ZeltrakStatus CopyCtx(const Calculator* source, Calculator* destination) {
    if (!source || !destination) return kZeltrakInvalidParameter;
    // The same row pointer implies the same context size, so the copy fits the destination's
    // buffer.
    if (source->impl_ != destination->impl_) return kZeltrakAlgorithmConflict;
    return source->Copy(destination->ctx_.data());
}

ZeltrakStatus CalcCallback(void* calculator, const uint8_t* data, size_t length) {
    return StepOnCalculator(static_cast<Calculator*>(calculator), data, length);
}

}  // namespace zorv::crg
