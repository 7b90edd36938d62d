/*
 * Checksums a byte string through a Calculator and prints it as list files hold it; non-fatal
 * expectations mark a failing step but still return whatever text was made.
 */
#include "checksum_text.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "calculator.h"
#include "check_sum.h"

namespace zorv::crg {

std::string ChecksumText(const std::string& bytes, CrgSystemTypes alg) {
    Calculator calculator;
    EXPECT_EQ(calculator.SetCrgAlg(alg), kZeltrakOk);
    EXPECT_EQ(calculator.Add(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), kZeltrakOk);
    CheckSum checksum;
    EXPECT_EQ(calculator.Reset(checksum), kZeltrakOk);
    std::string text;
    EXPECT_EQ(PrintReadableCrg(checksum, text), kZeltrakOk);
    return text;
}

}  // namespace zorv::crg
