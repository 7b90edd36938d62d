/*
 * Compares a computed checksum with an expected one by feeding either a memory block or a file
 * through a Calculator. Attempt selects the algorithm, feeds the data, finalises into actual and
 * compares. CheckWithAutoDetect runs Attempt once for a stated algorithm, or for a legacy expected
 * value tries GOSTv2 and then GOSTv1. The feed is passed as a lambda, so the same path serves both
 * memory and files.
 */
#include "check_crg.h"

#include "zeltrak_file.h"

namespace zorv::crg {

namespace {

// Computes with one algorithm through `feed` and compares.
template <typename Feed>
ZeltrakStatus Attempt(CrgSystemTypes alg, const CheckSum& expected, Calculator& calculator, CheckSum& actual,
                      Feed&& feed) {
    // SetCrgAlg also re-initialises the context, so every attempt, including the second
    // auto-detect one, starts from a clean state.
    if (const ZeltrakStatus status = calculator.SetCrgAlg(alg)) return status;
    if (const ZeltrakStatus status = feed()) return status;
    if (const ZeltrakStatus status = calculator.Reset(actual)) return status;
    return expected == actual ? kZeltrakOk : kZeltrakCorrupted;
}

template <typename Feed>
ZeltrakStatus CheckWithAutoDetect(const CheckSum& expected, Calculator& calculator, CheckSum& actual,
                                  Feed&& feed) {
    if (expected.alg_ != kCrgSystemAutoDetect)
        return Attempt(expected.alg_, expected, calculator, actual, feed);
    const ZeltrakStatus first = Attempt(kCrgSystemGostV2, expected, calculator, actual, feed);
    // Only a mismatch moves on to the next try; an error from setting, feeding or finalising is
    // returned at once. For example, a legacy value equal to the GOSTv1 checksum gets
    // kZeltrakCorrupted from the first try and 0 from the second, with actual then holding the
    // GOSTv1 checksum.
    if (first != kZeltrakCorrupted) return first;
    return Attempt(kCrgSystemGostV1, expected, calculator, actual, feed);
}

}  // namespace

ZeltrakStatus CheckMemCrg(const uint8_t* data, size_t length, const CheckSum& expected,
                          Calculator& calculator) {
    CheckSum actual;
    return CheckMemCrg(data, length, expected, calculator, actual);
}

ZeltrakStatus CheckMemCrg(const uint8_t* data, size_t length, const CheckSum& expected,
                          Calculator& calculator, CheckSum& actual) {
    return CheckWithAutoDetect(expected, calculator, actual, [&] { return calculator.Add(data, length); });
}

ZeltrakStatus CheckFileCrg(const char* path, const CheckSum& expected, Calculator& calculator,
                           CheckSum& actual) {
    // With auto-detect, the file is processed a second time whenever the first attempt mismatches.
    return CheckWithAutoDetect(expected, calculator, actual,
                               [&] { return ZeltrakProcessFile(path, &calculator, CalcCallback); });
}

ZeltrakStatus ComputeFileCrg(const char* path, Calculator& calculator, CheckSum& checksum) {
    // Reset keeps the calculator's current algorithm, unlike the checks, which set it from
    // expected.
    if (const ZeltrakStatus status = calculator.Reset()) return status;
    if (const ZeltrakStatus status = ZeltrakProcessFile(path, &calculator, CalcCallback)) return status;
    return calculator.Reset(checksum);
}

}  // namespace zorv::crg
