/*
 * Checks the readable checksum text together with its parsing, printing, size-query form, equality
 * rules, algorithm lookups and status texts. ParseReadableCrg reads either "NAME:HEX" with a name
 * matched in exact case or a bare legacy hex text, and PrintReadableCrg appends the uppercase
 * form. Each successful parse is printed and parsed again to show that the round trip keeps the
 * bytes. Legacy texts carry no algorithm and parse as kCrgSystemAutoDetect, which is why they
 * compare equal to a GOST checksum with the same bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check_sum.h"
#include "decode_status.h"

namespace zorv::crg {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(ReadableCrg, ParsesTable) {
    struct Case {
        std::string text;
        ZeltrakStatus status;
        Bytes bytes;
        CrgSystemTypes alg;
        std::string printed;  // how it prints back
    };
    // The name must match in exact case, sit at the very start and be followed at once by the
    // colon. Hex digits may be in either case, and whitespace between them (space, tab, CR, LF) is
    // skipped. The byte count must fit the format: 4 for GOST and legacy, 8 for FIPS. A legacy
    // "A1B2C3D4" gives bytes D4 C3 B2 A1. An unknown name gives NotSupported; a wrong count, a
    // non-hex digit, an empty text or a bare name gives WrongFormat.
    const std::vector<Case> cases = {
        {"GOSTv2:1a2b 3c4d", kZeltrakOk, {0x1A, 0x2B, 0x3C, 0x4D}, kCrgSystemGostV2, "GOSTv2:1A2B3C4D"},
        {"GOSTv1:\t00 ff\r\n0102", kZeltrakOk, {0x00, 0xFF, 0x01, 0x02}, kCrgSystemGostV1, "GOSTv1:00FF0102"},
        {"FIPS:0123456789abcdef",
         kZeltrakOk,
         {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF},
         kCrgSystemFipsV1,
         "FIPS:0123456789ABCDEF"},
        // A legacy text names its bytes in reverse order, and prints back as it was read.
        {"A1B2C3D4", kZeltrakOk, {0xD4, 0xC3, 0xB2, 0xA1}, kCrgSystemAutoDetect, "A1B2C3D4"},
        {" a1b2 c3d4 ", kZeltrakOk, {0xD4, 0xC3, 0xB2, 0xA1}, kCrgSystemAutoDetect, "A1B2C3D4"},
        {"gostv2:1A2B3C4D", kZeltrakNotSupported, {}, kCrgSystemAutoDetect, ""},
        {" GOSTv2:1A2B3C4D", kZeltrakNotSupported, {}, kCrgSystemAutoDetect, ""},
        {"GOSTv2 :1A2B3C4D", kZeltrakNotSupported, {}, kCrgSystemAutoDetect, ""},
        {"GOSTv3:1A2B3C4D", kZeltrakNotSupported, {}, kCrgSystemAutoDetect, ""},
        {"GOSTv2:1A2B3C", kZeltrakWrongFormat, {}, kCrgSystemAutoDetect, ""},
        {"GOSTv2:1A2B3C4D5E", kZeltrakWrongFormat, {}, kCrgSystemAutoDetect, ""},
        {"FIPS:1A2B3C4D", kZeltrakWrongFormat, {}, kCrgSystemAutoDetect, ""},
        {"GOSTv2:1A2B3C4G", kZeltrakWrongFormat, {}, kCrgSystemAutoDetect, ""},
        {"A1B2C3", kZeltrakWrongFormat, {}, kCrgSystemAutoDetect, ""},
        {"A1B2C3D4E5", kZeltrakWrongFormat, {}, kCrgSystemAutoDetect, ""},
        {"", kZeltrakWrongFormat, {}, kCrgSystemAutoDetect, ""},
        {"GOSTv2:", kZeltrakWrongFormat, {}, kCrgSystemAutoDetect, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts as a one-byte FIPS value so that any change made by a failed parse would show.
        CheckSum checksum{{0xEE}, kCrgSystemFipsV1};
        ASSERT_EQ(ParseReadableCrg(c.text, checksum), c.status);
        if (c.status != kZeltrakOk) {
            EXPECT_EQ(checksum.crg_, Bytes{0xEE}) << "a failed parse leaves the checksum alone";
            continue;
        }
        EXPECT_EQ(checksum.crg_, c.bytes);
        EXPECT_EQ(checksum.alg_, c.alg);
        // Printing appends rather than replaces, so the "prefix " stays in front.
        std::string printed = "prefix ";
        ASSERT_EQ(PrintReadableCrg(checksum, printed), kZeltrakOk);
        EXPECT_EQ(printed, "prefix " + c.printed);
        CheckSum reread;
        // Parsing the printed form again must give the same bytes; the algorithm is not checked a
        // second time.
        ASSERT_EQ(ParseReadableCrg(c.printed, reread), kZeltrakOk);
        EXPECT_EQ(reread.crg_, checksum.crg_);
    }
}

TEST(ReadableCrg, PrintRefusesWhatCannotBeReadBack) {
    std::string text = "unchanged";
    // Each refusal leaves the text untouched: an empty checksum and wrong byte counts (3 for
    // GOSTv2, 5 for legacy) are invalid, and External is not supported.
    EXPECT_EQ(PrintReadableCrg(CheckSum{}, text), kZeltrakInvalidParameter);
    EXPECT_EQ(PrintReadableCrg(CheckSum{{1, 2, 3, 4}, kCrgSystemGostV2_External}, text),
              kZeltrakNotSupported);
    EXPECT_EQ(PrintReadableCrg(CheckSum{{1, 2, 3}, kCrgSystemGostV2}, text), kZeltrakInvalidParameter);
    EXPECT_EQ(PrintReadableCrg(CheckSum{{1, 2, 3, 4, 5}, kCrgSystemAutoDetect}, text),
              kZeltrakInvalidParameter);
    EXPECT_EQ(text, "unchanged");
}

TEST(ReadableCrg, MakeReadableCrgFollowsTheSizeProtocol) {
    const CrgAlg* gost = nullptr;
    ASSERT_EQ(GetAlg(kCrgSystemGostV2, &gost), kZeltrakOk);
    const uint8_t bytes[] = {0xDE, 0xAD, 0xBE, 0xEF};
    // The text is 15 characters, so the size protocol, which counts the terminating NUL, reports
    // 16.
    const std::string expected = "GOSTv2:DEADBEEF";
    size_t size = 0;
    // A null size pointer is refused even though a null buffer is allowed.
    EXPECT_EQ(MakeReadableCrg(gost, bytes, nullptr, nullptr), kZeltrakInvalidParameter);
    // A null buffer together with a size pointer is a size query: the call succeeds and writes the
    // needed 16.
    EXPECT_EQ(MakeReadableCrg(gost, bytes, nullptr, &size), kZeltrakOk);
    EXPECT_EQ(size, expected.size() + 1);
    char small[8] = "xxxxxxx";
    size = sizeof small;
    // An 8-byte buffer is too small: the call returns MoreData, writes the needed size back and
    // leaves the buffer untouched.
    EXPECT_EQ(MakeReadableCrg(gost, bytes, small, &size), kZeltrakMoreData);
    EXPECT_EQ(size, expected.size() + 1) << "the needed size is stored";
    EXPECT_EQ(std::string(small), "xxxxxxx");
    char exact[16];
    size = sizeof exact;
    // A buffer of exactly 16 bytes holds the text and its NUL, and the size stays at 16.
    EXPECT_EQ(MakeReadableCrg(gost, bytes, exact, &size), kZeltrakOk);
    EXPECT_EQ(std::string(exact), expected);
    EXPECT_EQ(size, expected.size() + 1);
}

TEST(ReadableCrg, ComparisonTable) {
    const CheckSum v2{{1, 2, 3, 4}, kCrgSystemGostV2};
    const CheckSum v1{{1, 2, 3, 4}, kCrgSystemGostV1};
    const CheckSum legacy{{1, 2, 3, 4}, kCrgSystemAutoDetect};
    const CheckSum other{{1, 2, 3, 5}, kCrgSystemGostV2};
    const CheckSum empty;
    EXPECT_TRUE(v2 == v2);
    // Equality is not transitive: v2 == legacy and legacy == v1, yet v2 != v1, so == is no
    // equivalence relation.
    EXPECT_TRUE(v2 == legacy);
    EXPECT_TRUE(legacy == v1);
    EXPECT_FALSE(v2 == v1);
    EXPECT_FALSE(v2 == other);
    // An empty checksum is unequal to everything, itself included, and != stays the negation of
    // ==.
    EXPECT_FALSE(empty == empty);
    EXPECT_TRUE(empty != empty);
    EXPECT_FALSE(empty == v2);
    // Different lengths compare unequal even when one is a prefix of the other.
    EXPECT_FALSE((v2 == CheckSum{{1, 2, 3}, kCrgSystemGostV2}));
}

TEST(ReadableCrg, AlgorithmLookups) {
    const CrgAlg* alg = nullptr;
    // GetAlg refuses AutoDetect and External with NotSupported, and refuses a null out-pointer
    // with InvalidParameter.
    EXPECT_EQ(GetAlg(kCrgSystemAutoDetect, &alg), kZeltrakNotSupported);
    EXPECT_EQ(GetAlg(kCrgSystemGostV2_External, &alg), kZeltrakNotSupported);
    EXPECT_EQ(GetAlg(kCrgSystemGostV1, nullptr), kZeltrakInvalidParameter);
    ASSERT_EQ(GetAlg(kCrgSystemGostV1, &alg), kZeltrakOk);
    EXPECT_STREQ(alg->readableName, "GOSTv1");
    ASSERT_EQ(GetAlgByName("FIPS", &alg), kZeltrakOk);
    EXPECT_EQ(alg->algId, kCrgSystemFipsV1);
    EXPECT_EQ(alg->significantSize_, 8u);
    // The name must match as a whole; a trailing space is not trimmed.
    EXPECT_EQ(GetAlgByName("FIPS ", &alg), kZeltrakNotSupported);
    EXPECT_EQ(GetAlgByName("GOSTv2", nullptr), kZeltrakInvalidParameter);
    EXPECT_EQ(DefaultAlg().algId, kCrgSystemGostV2);
}

TEST(DecodeStatus, TextsTable) {
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "OK"},
        {1, "MR call error"},
        {5, "File not found"},
        {8, "File busy error"},
        {10, "File too big error"},
        {14, "PE image: invalid PE structure"},
        {18, "Checksum not found"},
        {19, "Corrupted"},
        {21, "Check interrupted"},
        {26, "Product path not set"},
        {27, "Unknown (27)"},
        {-3, "Unknown (-3)"},
        {1000, "Unknown (1000)"},
    };
    // The cast lets integers outside the enum through; any code without a text reads "Unknown
    // (n)", with n in decimal and negative codes included.
    for (const auto& [code, text] : cases) EXPECT_EQ(DecodeStatus(static_cast<ZeltrakStatus>(code)), text);
}

}  // namespace
}  // namespace zorv::crg
