/*
 * Checks the SHA-256 and HMAC-SHA-256 routines against known test vectors and against OpenSSL, and
 * exercises how they handle state. The Sha256 helper drives Initialize, Update and Finalize,
 * either in one update or in fixed-size pieces, so that partial-block buffering is compared with
 * one-shot hashing. The Hmac helper first turns the key into a block with PrepareKey and then
 * calls the one-shot Compute with that block. Further tests cover refused states, export/import
 * and clone of a half-fed state, and the built-in known-answer routines.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <random>
#include <string>
#include <vector>

#include "mr_hash_sha256.h"
#include "mr_hmac_sha256.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Uses the characters' byte values with no terminator, so "abc" gives three bytes.
Bytes FromText(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Writes lower-case hex, high nibble first, so digests compare directly with the expected strings;
// 0x0F gives "0f".
std::string Hex(const uint8_t* bytes, size_t size) {
    std::string hex;
    for (size_t i = 0; i < size; ++i)
        hex += "0123456789abcdef"[bytes[i] >> 4], hex += "0123456789abcdef"[bytes[i] & 15];
    return hex;
}

// A piece of 0 feeds the whole message in a single Update. Any other value splits it into chunks
// of that size, with a shorter last chunk: 130 bytes in pieces of 63 go in as 63, 63 and 4. An
// empty message makes no Update call at all, so its digest comes from Initialize and Finalize
// alone.
std::string Sha256(const Bytes& message, size_t piece = 0) {
    MrShaState state;
    EXPECT_EQ(MrHashSha256Initialize(&state), kMrStatusOk);
    for (size_t offset = 0; offset < message.size();) {
        const size_t n = piece ? std::min(piece, message.size() - offset) : message.size();
        EXPECT_EQ(MrHashSha256Update(&state, message.data() + offset, n), kMrStatusOk);
        offset += n;
    }
    uint8_t digest[kMrHashSha256OutputSizeInBytes];
    EXPECT_EQ(MrHashSha256Finalize(&state, digest), kMrStatusOk);
    return Hex(digest, sizeof digest);
}

// Works in two stages. PrepareKey uses the scratch state to turn a key of any length into a
// kMrHmacSHA256BlockSizeInBytes block. Compute then takes that block, not the raw key.
std::string Hmac(const Bytes& key, const Bytes& message) {
    MrShaState scratch;
    uint8_t keyBlock[kMrHmacSHA256BlockSizeInBytes];
    EXPECT_EQ(MrHmacSHA256PrepareKey(&scratch, key.data(), key.size(), keyBlock), kMrStatusOk);
    MrHmacSHA256Context context;
    uint8_t mac[kMrHmacSHA256OutputSizeInBytes];
    EXPECT_EQ(MrHmacSHA256Compute(&context, keyBlock, message.data(), message.size(), mac), kMrStatusOk);
    return Hex(mac, sizeof mac);
}

TEST(Sha256, Fips180Examples) {
    struct Case {
        Bytes message;
        std::string digest;
    };
    // The million-byte message runs through many blocks in a single update, and the empty message
    // covers padding with no data at all.
    const std::vector<Case> cases = {
        {{}, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {FromText("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {FromText("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {FromText("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
                  "nopqrsmnopq"
                  "rstnopqrstu"),
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {Bytes(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.size());
        EXPECT_EQ(Sha256(c.message), c.digest);
        // Feeding one byte at a time forces the state to buffer every partial block.
        EXPECT_EQ(Sha256(c.message, 1), c.digest);
        // 63 never lines up with the 64-byte block, so the buffered offset moves on each update.
        EXPECT_EQ(Sha256(c.message, 63), c.digest);
    }
    MrShaState state;
    uint8_t digest[32];
    const Bytes abc = FromText("abc");
    // The one-shot Compute uses the given state as scratch and must match the "abc" digest.
    ASSERT_EQ(MrHashSha256Compute(abc.data(), abc.size(), &state, digest), kMrStatusOk);
    EXPECT_EQ(Hex(digest, 32), cases[1].digest);
}

TEST(Sha256, AgreesWithOpenSslAroundBlockBoundaries) {
    std::mt19937_64 rng(7);
    // 55, 56 and 57 straddle the point where padding no longer fits in the last block: 64 bytes
    // minus 1 pad byte minus 8 length bytes leaves 55. The values 63 to 65, 119, 120 and 128 sit
    // on block edges.
    std::vector<size_t> lengths = {55, 56, 57, 63, 64, 65, 119, 120, 128, 100000};
    // The fixed seed makes the random lengths and contents the same on every run.
    for (int i = 0; i < 20; ++i) lengths.push_back(rng() % 3000);
    for (size_t length : lengths) {
        SCOPED_TRACE(length);
        Bytes message(length);
        for (auto& b : message) b = static_cast<uint8_t>(rng());
        uint8_t expected[32];
        unsigned size = 0;
        ASSERT_EQ(EVP_Digest(message.data(), message.size(), expected, &size, EVP_sha256(), nullptr), 1);
        // The piece size 1 + length % 97 ranges from 1 to 97. For example, 100000 % 97 is 90, so
        // length 100000 is fed in pieces of 91.
        EXPECT_EQ(Sha256(message, 1 + length % 97), Hex(expected, 32));
    }
}

// A zero-filled state that never went through Initialize is refused by Update and Finalize with
// kMrStatusBadInputError, and a finalized state refuses further Update calls.
TEST(Sha256, RefusesForeignOrConsumedContextsAndAliasing) {
    MrShaState state{};
    uint8_t digest[32];
    const uint8_t byte = 1;
    EXPECT_EQ(MrHashSha256Update(&state, &byte, 1), kMrStatusBadInputError);
    EXPECT_EQ(MrHashSha256Finalize(&state, digest), kMrStatusBadInputError);
    ASSERT_EQ(MrHashSha256Initialize(&state), kMrStatusOk);
    // Input that lies inside the state object itself is refused.
    EXPECT_EQ(MrHashSha256Update(&state, reinterpret_cast<const uint8_t*>(&state), 1),
              kMrStatusBadInputError);
    EXPECT_EQ(MrHashSha256Update(nullptr, &byte, 1), kMrStatusNullPtrError);
    EXPECT_EQ(MrHashSha256Update(&state, nullptr, 1), kMrStatusNullPtrError);
    ASSERT_EQ(MrHashSha256Finalize(&state, digest), kMrStatusOk);
    EXPECT_EQ(MrHashSha256Update(&state, &byte, 1), kMrStatusBadInputError);
    EXPECT_EQ(MrHashSha256Initialize(nullptr), kMrStatusNullPtrError);
}

// The message is 71 bytes. Feeding 70 of them leaves 64 bytes processed and 6 buffered, so the
// export has to carry both the chaining value and the pending bytes.
TEST(Sha256, ExportImportAndCloneContinueTheSameDigest) {
    const Bytes message = FromText("The quick brown fox jumps over the lazy dog, twice: the quick brown fox");
    MrShaState state;
    ASSERT_EQ(MrHashSha256Initialize(&state), kMrStatusOk);
    ASSERT_EQ(MrHashSha256Update(&state, message.data(), 70), kMrStatusOk);
    uint8_t blob[kMrHashSha256ExportSizeInBytes];
    ASSERT_EQ(MrHashSha256ExportContext(&state, blob), kMrStatusOk);
    MrShaState imported{}, cloned{};
    ASSERT_EQ(MrHashSha256ImportContext(blob, &imported), kMrStatusOk);
    ASSERT_EQ(MrHashSha256Clone(&state, &cloned), kMrStatusOk);
    uint8_t a[32], b[32], c[32];
    // All three states get the same last byte and must finish with the digest of the whole
    // message.
    for (const auto& [s, out] : {std::pair{&state, a}, std::pair{&imported, b}, std::pair{&cloned, c}}) {
        ASSERT_EQ(MrHashSha256Update(s, message.data() + 70, message.size() - 70), kMrStatusOk);
        ASSERT_EQ(MrHashSha256Finalize(s, out), kMrStatusOk);
    }
    EXPECT_EQ(Hex(a, 32), Sha256(message));
    EXPECT_EQ(Hex(b, 32), Hex(a, 32));
    EXPECT_EQ(Hex(c, 32), Hex(a, 32));

    blob[3] = 3;  // not a SHA-256 context
    EXPECT_EQ(MrHashSha256ImportContext(blob, &imported), kMrStatusBadInputError);
    // Byte 3 is put back so that the next import fails only because of the pending count.
    blob[3] = 2;
    blob[43] = 64;  // a pending count that would run past the block buffer
    EXPECT_EQ(MrHashSha256ImportContext(blob, &imported), kMrStatusBadInputError);
}

TEST(Sha256, ExportRefusesABitCountBeyondItsField) {
    MrShaState state;
    ASSERT_EQ(MrHashSha256Initialize(&state), kMrStatusOk);
    state.length = 0x100000000ull;  // 512 MiB taken
    uint8_t blob[kMrHashSha256ExportSizeInBytes];
    // A bit count that does not fit the exported field makes export fail with
    // kMrStatusLengthError.
    EXPECT_EQ(MrHashSha256ExportContext(&state, blob), kMrStatusLengthError);
}

// The built-in known-answer routine works in the caller's state and digest buffers and must report
// kMrStatusOk. A null state gives kMrStatusNullPtrError.
TEST(Sha256, KnownAnswerTestPasses) {
    MrShaState state;
    uint8_t digest[32];
    EXPECT_EQ(MrHashSha256KAT(&state, digest), kMrStatusOk);
    EXPECT_EQ(MrHashSha256KAT(nullptr, digest), kMrStatusNullPtrError);
}

TEST(HmacSha256, Rfc4231Cases) {
    struct Case {
        Bytes key;
        Bytes data;
        std::string mac;
    };
    Bytes key25;
    // key25 holds the bytes 1 through 25.
    for (uint8_t i = 1; i <= 25; ++i) key25.push_back(i);
    const std::vector<Case> cases = {
        {Bytes(20, 0x0b), FromText("Hi There"),
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {FromText("Jefe"), FromText("what do ya want for nothing?"),
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {Bytes(20, 0xaa), Bytes(50, 0xdd),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {key25, Bytes(50, 0xcd), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {Bytes(20, 0x0c), FromText("Test With Truncation"), "a3b6167473100ee06e0c796c2955552b"},
        {Bytes(131, 0xaa), FromText("Test Using Larger Than Block-Size Key - Hash Key First"),
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {Bytes(131, 0xaa),
         FromText("This is a test using a larger than block-size key and a larger than block-size data. The "
                  "key needs "
                  "to be hashed before being used by the HMAC algorithm."),
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mac);
        // The truncation case lists only the first 32 hex digits, so each result is compared over
        // the expected string's length. The 131-byte keys are longer than the 64-byte block, so
        // PrepareKey has to hash them.
        EXPECT_EQ(Hmac(c.key, c.data).substr(0, c.mac.size()), c.mac);
    }
}

TEST(HmacSha256, AgreesWithOpenSslOnRandomKeysAndData) {
    std::mt19937_64 rng(11);
    // The key lengths sit around 32, the digest size, and 64, the block size, where HMAC switches
    // between padding a key and hashing it first.
    for (size_t keyLength : {1u, 31u, 32u, 63u, 64u, 65u, 200u}) {
        for (int trial = 0; trial < 4; ++trial) {
            Bytes key(keyLength), data(rng() % 5000);
            for (auto& b : key) b = static_cast<uint8_t>(rng());
            for (auto& b : data) b = static_cast<uint8_t>(rng());
            uint8_t expected[32];
            unsigned size = 0;
            // OpenSSL's HMAC returns null on failure.
            ASSERT_NE(HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), data.data(), data.size(),
                           expected, &size),
                      nullptr);
            SCOPED_TRACE(keyLength);
            EXPECT_EQ(Hmac(key, data), Hex(expected, 32));
        }
    }
}

// 300 bytes are split at 100. The context that has taken 100 bytes is cloned and exported. The
// original, the clone and the import each then get the remaining 200 bytes and must produce the
// one-shot MAC.
TEST(HmacSha256, IncrementalCloneAndExportGiveTheOneShotResult) {
    const Bytes key = FromText("a key of twenty-odd bytes");
    const Bytes data(300, 0x42);
    MrShaState scratch;
    uint8_t keyBlock[64];
    ASSERT_EQ(MrHmacSHA256PrepareKey(&scratch, key.data(), key.size(), keyBlock), kMrStatusOk);
    MrHmacSHA256Context context, cloned, imported;
    // The incremental context starts from the same prepared key block that Compute uses.
    ASSERT_EQ(MrHmacSHA256Initialize(&context, keyBlock), kMrStatusOk);
    ASSERT_EQ(MrHmacSHA256Update(&context, data.data(), 100), kMrStatusOk);
    ASSERT_EQ(MrHmacSHA256Clone(&context, &cloned), kMrStatusOk);
    uint8_t blob[kMrHmacSHA256ExportSizeInBytes];
    ASSERT_EQ(MrHmacSHA256ExportContext(&context, blob), kMrStatusOk);
    ASSERT_EQ(MrHmacSHA256ImportContext(blob, &imported), kMrStatusOk);
    for (auto* c : {&context, &cloned, &imported}) {
        ASSERT_EQ(MrHmacSHA256Update(c, data.data() + 100, 200), kMrStatusOk);
        uint8_t mac[32];
        ASSERT_EQ(MrHmacSHA256Finalize(c, mac), kMrStatusOk);
        EXPECT_EQ(Hex(mac, 32), Hmac(key, data));
    }
    // A null context or a null data pointer gives kMrStatusNullPtrError.
    EXPECT_EQ(MrHmacSHA256Initialize(nullptr, keyBlock), kMrStatusNullPtrError);
    EXPECT_EQ(MrHmacSHA256Update(&context, nullptr, 1), kMrStatusNullPtrError);
}

TEST(HmacSha256, KnownAnswerTestPasses) {
    MrHmacSHA256Context context;
    uint8_t keyBlock[64], mac[32];
    EXPECT_EQ(MrHmacSHA256KAT(&context, keyBlock, mac), kMrStatusOk);
    // The known-answer routine leaves its key block in the caller's buffer, and the test pins two
    // of its bytes, with byte 9 zero.
    EXPECT_EQ(keyBlock[0], 0xA1);
    EXPECT_EQ(keyBlock[9], 0x00);
}

}  // namespace
