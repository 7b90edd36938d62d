/*
 * Checks the checksum Calculator for its three algorithms: frozen golden values, independence from
 * how the input is split, the FIPS result as a truncated standard HMAC-SHA-256, algorithm
 * selection, and continuing a computation copied from another calculator. ChecksumOf selects an
 * algorithm, feeds each piece through Add and finishes with Reset, which hands out the checksum.
 * Readable then prints it as the "NAME:HEX" text that every comparison here uses.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <string>
#include <vector>

#include "calculator.h"
#include "check_sum.h"
#include "fips_crg_calculator.h"
#include "temp_folder.h"

namespace zorv::crg {
namespace {

using Bytes = std::vector<uint8_t>;

// Uses EXPECT rather than ASSERT so a helper that returns a value can still record a failed print;
// on failure it returns whatever text was produced.
std::string Readable(const CheckSum& checksum) {
    std::string text;
    EXPECT_EQ(PrintReadableCrg(checksum, text), kZeltrakOk);
    return text;
}

// Pieces may be empty. Each Add is checked, and Reset is what delivers the finished checksum.
std::string ChecksumOf(CrgSystemTypes alg, const std::vector<std::string>& pieces) {
    Calculator calculator;
    EXPECT_EQ(calculator.SetCrgAlg(alg), kZeltrakOk);
    for (const std::string& piece : pieces) {
        EXPECT_EQ(calculator.Add(reinterpret_cast<const uint8_t*>(piece.data()), piece.size()), kZeltrakOk);
    }
    CheckSum checksum;
    EXPECT_EQ(calculator.Reset(checksum), kZeltrakOk);
    return Readable(checksum);
}

class CalculatorTest : public ::testing::Test {
protected:
    TempFolder folder_;  // initialises the crypto tables
};

// The checksums that installed lists hold: frozen, since the keys, S-boxes and formats are the
// system's own and lists written before a change must still verify after it.
TEST_F(CalculatorTest, GoldenChecksumsOfEachAlgorithm) {
    struct Case {
        CrgSystemTypes alg;
        std::string input;
        std::string checksum;
    };
    // The values are compared as printed texts, so a change of letter case or name prefix breaks
    // them just as a change of bytes would.
    const std::vector<Case> cases = {
        {kCrgSystemGostV2, "", "GOSTv2:FD3486B8"},
        {kCrgSystemGostV2, "abc", "GOSTv2:F9D7BD90"},
        {kCrgSystemGostV2, std::string(1000, 'x'), "GOSTv2:65B06E6E"},
        {kCrgSystemGostV1, "", "GOSTv1:B7136EC9"},
        {kCrgSystemGostV1, "abc", "GOSTv1:8F4608B4"},
        {kCrgSystemGostV1, std::string(1000, 'x'), "GOSTv1:AE6839FF"},
        {kCrgSystemFipsV1, "", "FIPS:EBB13742C4D44A55"},
        {kCrgSystemFipsV1, "abc", "FIPS:3DB6F9283EAF3615"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.checksum);
        EXPECT_EQ(ChecksumOf(c.alg, {c.input}), c.checksum);
    }
}

TEST_F(CalculatorTest, ResultDoesNotDependOnChunking) {
    for (CrgSystemTypes alg : {kCrgSystemGostV2, kCrgSystemGostV1, kCrgSystemFipsV1}) {
        SCOPED_TRACE(alg);
        // The empty middle piece also shows that adding zero bytes leaves the state alone; the 5 +
        // 11 + 3 = 19 split uses pieces of different lengths.
        EXPECT_EQ(ChecksumOf(alg, {"a", "", "bc"}), ChecksumOf(alg, {"abc"}));
        EXPECT_EQ(ChecksumOf(alg, {std::string(5, 'q'), std::string(11, 'q'), std::string(3, 'q')}),
                  ChecksumOf(alg, {std::string(19, 'q')}));
    }
}

// The FIPS key is the 64 bytes as written, used as the padded HMAC key: an outside HMAC-SHA-256
// with that 64-byte key gives the same leading 8 bytes.
TEST_F(CalculatorTest, FipsChecksumIsTheLeadingBytesOfAStandardHmacUnderTheBuiltInKey) {
    for (const std::string input :
         {"", "abc", "a longer message that spans more than one block of SHA-256 input..."}) {
        // A SHA-256 HMAC is 32 bytes; only the first 8 are compared, because the FIPS checksum
        // keeps 8 significant bytes.
        uint8_t mac[32];
        unsigned size = 0;
        ASSERT_NE(HMAC(EVP_sha256(), fipsHMACKey, sizeof fipsHMACKey,
                       reinterpret_cast<const uint8_t*>(input.data()), input.size(), mac, &size),
                  nullptr);
        std::string expected = "FIPS:";
        // Each byte gives two uppercase hex digits, high nibble first, which matches the printed
        // form.
        for (int i = 0; i < 8; ++i)
            expected += "0123456789ABCDEF"[mac[i] >> 4], expected += "0123456789ABCDEF"[mac[i] & 15];
        EXPECT_EQ(ChecksumOf(kCrgSystemFipsV1, {input}), expected);
    }
    EXPECT_EQ(fipsHMACKey[32], 0x76) << "the second half of the key block is key, not zero padding";
}

TEST_F(CalculatorTest, SelectingAnUnknownAlgorithmKeepsTheCurrentOne) {
    Calculator calculator;
    // A fresh Calculator starts on GOSTv2, the same algorithm that DefaultAlg names.
    EXPECT_EQ(calculator.Alg(), kCrgSystemGostV2);
    // AutoDetect and External are refused as computing algorithms, and the refusal leaves GOSTv2
    // selected.
    EXPECT_EQ(calculator.SetCrgAlg(kCrgSystemAutoDetect), kZeltrakNotSupported);
    EXPECT_EQ(calculator.SetCrgAlg(kCrgSystemGostV2_External), kZeltrakNotSupported);
    EXPECT_EQ(calculator.Alg(), kCrgSystemGostV2);
    ASSERT_EQ(calculator.SetCrgAlg(kCrgSystemFipsV1), kZeltrakOk);
    CheckSum checksum;
    ASSERT_EQ(calculator.Reset(checksum), kZeltrakOk);
    // A FIPS checksum has 8 bytes, against the 4 bytes of a GOST one.
    EXPECT_EQ(checksum.crg_.size(), 8u);
    EXPECT_EQ(checksum.alg_, kCrgSystemFipsV1);
}

TEST_F(CalculatorTest, CopyCtxContinuesAComputationAndRefusesOtherAlgorithms) {
    Calculator source, copy, fips;
    ASSERT_EQ(source.SetCrgAlg(kCrgSystemGostV1), kZeltrakOk);
    ASSERT_EQ(copy.SetCrgAlg(kCrgSystemGostV1), kZeltrakOk);
    ASSERT_EQ(fips.SetCrgAlg(kCrgSystemFipsV1), kZeltrakOk);
    const std::string head = "hello ", tail = "world";
    // StepOnCalculator feeds the source in the same way Add does.
    ASSERT_EQ(StepOnCalculator(&source, reinterpret_cast<const uint8_t*>(head.data()), head.size()),
              kZeltrakOk);
    // Both sides must already have the same algorithm; copying into a FIPS calculator is refused
    // with AlgorithmConflict.
    ASSERT_EQ(CopyCtx(&source, &copy), kZeltrakOk);
    EXPECT_EQ(CopyCtx(&source, &fips), kZeltrakAlgorithmConflict);
    ASSERT_EQ(copy.Add(reinterpret_cast<const uint8_t*>(tail.data()), tail.size()), kZeltrakOk);
    CheckSum checksum;
    ASSERT_EQ(copy.Reset(checksum), kZeltrakOk);
    // The copy, continued with "world" after the copied "hello " state, must equal a single pass
    // over "hello world".
    EXPECT_EQ(Readable(checksum), ChecksumOf(kCrgSystemGostV1, {"hello world"}));
    // A null calculator is refused, while CalcCallback accepts a null buffer of length zero as an
    // empty step.
    EXPECT_EQ(StepOnCalculator(nullptr, nullptr, 1), kZeltrakInvalidParameter);
    EXPECT_EQ(CalcCallback(&copy, nullptr, 0), kZeltrakOk);
}

}  // namespace
}  // namespace zorv::crg
