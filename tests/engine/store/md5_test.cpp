/*
 * Checks the MD5 class against fixed digests in upper-case hex, through both a reused instance's
 * digestString and the static HexDigest, including inputs whose lengths sit on the padding and
 * block boundaries.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "md5.h"

namespace {

struct Md5Case {
    std::string text;
    std::string digest;
};

// The vectors run from the empty string to 80 bytes and end with a UTF-8 line, and both entry
// points must agree on each one.
TEST(Md5, Rfc1321SuiteInUpperCase) {
    const std::vector<Md5Case> cases = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
        // UTF-8 bytes are hashed as they are.
        {"QWS;2017-5-17 16:35:35;Русские символы*****", "0AF7DA094603E7A8A2FC9BCBBF686EFF"},
    };
    // One instance serves every case, so digestString must start from a fresh state on each call;
    // otherwise later digests would include earlier text.
    MD5 md5;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(md5.digestString(c.text.c_str()), c.digest);  // the same object, reused
        EXPECT_EQ(MD5::HexDigest(c.text), c.digest);
    }
}

// With 1 padding byte and 8 length bytes, 55 bytes fill one 64-byte block exactly (55 + 1 + 8 =
// 64), while 56 bytes need a second block (56 + 1 + 8 = 65). The same edge recurs at 119 and 120
// for two blocks.
TEST(Md5, PaddingEdgesAroundTheBlockSize) {
    // Lengths on both sides of the 56-byte padding limit and of one and two 64-byte blocks.
    const std::vector<Md5Case> cases = {
        {std::string(55, 'x'), "04364420E25C512FD958A70738AA8F72"},
        {std::string(56, 'x'), "668A72D5BA17F08E62DABCAFAD6DB14B"},
        {std::string(63, 'x'), "7DC2CA208106A2F703567BDFF99D8981"},
        {std::string(64, 'x'), "C1BB4F81D892B2D57947682AEB252456"},
        {std::string(65, 'x'), "1BC932052302D074BDEC39795FE00CF6"},
        {std::string(119, 'x'), "AB347A5F68C8A443CFCDDC633F12C24F"},
        {std::string(120, 'x'), "FB98667F98096DE92620B64F46E1C5B5"},
        {std::string(128, 'x'), "D69CB61A6EE87200676EB0D4B90EDBCB"},
    };
    for (const auto& c : cases) {
        // The texts are long runs of 'x', so the trace shows the length instead.
        SCOPED_TRACE(c.text.size());
        EXPECT_EQ(MD5::HexDigest(c.text), c.digest);
    }
}

}  // namespace
