/*
 * Tests the GOST 28147-89 block cipher and MAC whose key is held as two additive 32-bit shares,
 * comparing it with libgcrypt on the public parameter sets, with worked round-function values, and
 * with frozen results for the Zorv Qalt variant MAC. Each check splits its key afresh from a
 * seeded generator, so every result must hold for any mask. The fixture initializes both libraries
 * once per suite, and its Mac helper drives the initialize, update and finalize order, optionally
 * cutting the message into pieces. Other tests cover context export, import and clone, meshing
 * limits, argument and call-order errors, a MAC over a shared key, S-box expansion and
 * cipher-state serialization.
 */
#include <gcrypt.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "mr_cipher_gost89.h"
#include "mr_gost89_internal.h"
#include "mr_gost89_param_sets.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Each byte comes from two hex digits. An odd trailing digit is dropped because size / 2
// truncates, and a non-hex digit makes std::stoul throw.
Bytes FromHex(const std::string& hex) {
    Bytes bytes(hex.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
    return bytes;
}

// A key as two random shares whose word-wise sum is the key.
struct SharedKey {
    // Holds key minus mask, modulo 2^32. Both arrays are zeroed until Split fills them.
    std::array<uint32_t, 8> underMask{};
    std::array<uint32_t, 8> mask{};
    // The returned view points into this object's arrays, so it is valid only while this SharedKey
    // lives.
    MrKeySymmetric View() const { return {underMask.data(), mask.data()}; }
};

// Subtraction wraps modulo 2^32, so underMask + mask always gives the word back. For example, word
// 5 with mask 7 gives underMask 0xFFFFFFFE, and 0xFFFFFFFE + 7 wraps to 5.
SharedKey Split(const uint32_t* words, std::mt19937_64& rng) {
    SharedKey key;
    for (int i = 0; i < 8; ++i) {
        key.mask[i] = static_cast<uint32_t>(rng());
        key.underMask[i] = words[i] - key.mask[i];
    }
    return key;
}

// Key bytes as GOST 28147-89 reads them: word i from bytes 4i..4i+3, little-endian.
SharedKey SplitKeyBytes(const Bytes& bytes, std::mt19937_64& rng) {
    // Each conversion call reads eight bytes into two words. Word pair j = i / 2 therefore comes
    // from bytes 8j to 8j+7, the same layout the block tests use for an 8-byte block.
    uint32_t words[8];
    for (int i = 0; i < 8; ++i)
        MrInternalBufferUint8ToUint32(bytes.data() + 8 * (i / 2), words + 2 * (i / 2));
    return Split(words, rng);
}

// name only labels traces. oid is handed to libgcrypt to pick its S-box. table points at the
// library's table pointer and is dereferenced at use, which is why the test checks it for null
// first.
struct ParamSet {
    const char* name;
    const char* oid;
    const uint32_t* const* table;
};

// Built once, on the first call. Each entry pairs a libgcrypt OID with the expanded table of the
// library under test. The MAC test cycles through entries by index, so their order decides which
// set each length gets.
const std::vector<ParamSet>& PublicSets() {
    static const std::vector<ParamSet> sets = {
        {"Gost28147_89_TestParamSet", "1.2.643.2.2.31.0", &kMrParamExpandedSboxId_Gost28147_89_TestParamSet},
        {"CryptoPro_A", "1.2.643.2.2.31.1", &kMrParamExpandedSboxId_Gost28147_89_CryptoPro_A_ParamSet},
        {"CryptoPro_B", "1.2.643.2.2.31.2", &kMrParamExpandedSboxId_Gost28147_89_CryptoPro_B_ParamSet},
        {"CryptoPro_C", "1.2.643.2.2.31.3", &kMrParamExpandedSboxId_Gost28147_89_CryptoPro_C_ParamSet},
        {"CryptoPro_D", "1.2.643.2.2.31.4", &kMrParamExpandedSboxId_Gost28147_89_CryptoPro_D_ParamSet},
        {"Gost3411_94_Test", "1.2.643.2.2.30.0", &kMrParamExpandedSboxId_Gost3411_94_TestParamSet},
        {"Gost3411_94_CryptoPro", "1.2.643.2.2.30.1", &kMrParamExpandedSboxId_Gost3411_94_CryptoProParamSet},
        {"Tc26_Z", "1.2.643.7.1.2.5.1.1", &kMrParamExpandedSboxId_Tc26_Gost_28147_ParamSetISO},
    };
    return sets;
}

class Gost89 : public ::testing::Test {
protected:
    // Runs once per suite, and the derived Gost89Mac fixture inherits it. libgcrypt wants
    // gcry_check_version called before other use. Disabling secure memory and marking
    // initialization finished lets the later cipher and MAC calls run without further setup. A
    // failed ASSERT returns early and skips both gcry_control calls.
    static void SetUpTestSuite() {
        MrInitSymmetricCryptography();
        ASSERT_TRUE(gcry_check_version(nullptr));
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    }

    // variant selects the Zorv Qalt initializer over the standard one, both without meshing. With
    // no pieces the message goes in one update. Otherwise lengths cycle through pieces, clamped to
    // the bytes left. For 10 bytes, {7} gives 7 then 3, and {3, 7} gives 3 then 7. An empty
    // message makes no update call. Failures are EXPECTs, so a MAC is still returned.
    static Bytes Mac(bool variant, const uint32_t* sbox, const MrKeySymmetric& key, const Bytes& message,
                     const std::vector<size_t>& pieces = {}) {
        MrCipherGost89Context context;
        const MrStatus init =
            variant ? MrZorvQalt28MacInitialize(&context, sbox, &key, kMrCipherGost89NoMeshing)
                    : MrCipherGost89MacInitialize(&context, sbox, &key, kMrCipherGost89NoMeshing);
        EXPECT_EQ(init, kMrStatusOk);
        size_t offset = 0, piece = 0;
        while (offset < message.size()) {
            size_t length = pieces.empty()
                                ? message.size()
                                : std::min(pieces[piece++ % pieces.size()], message.size() - offset);
            size_t taken = 0;
            EXPECT_EQ(MrCipherGost89MacUpdate(&context, sbox, &key, message.data() + offset, length, &taken),
                      kMrStatusOk);
            EXPECT_EQ(taken, length);
            offset += length;
        }
        Bytes mac(kMrCipherGost89MacOutputSizeInBytes);
        EXPECT_EQ(MrCipherGost89MacFinalize(&context, sbox, &key, mac.data()), kMrStatusOk);
        return mac;
    }

    // A fixed seed makes failures repeatable. gtest builds a new fixture per test, so each test
    // starts from the same sequence.
    std::mt19937_64 rng_{20240611};
};

// GOST R 34.12-2015 (64-bit block) example: its byte strings are big-endian, so each block reverses
// whole and each key word reverses in place.
TEST_F(Gost89, EncryptsTheGostR3412Example) {
    const Bytes magmaKey = FromHex("ffeeddccbbaa99887766554433221100f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
    Bytes keyBytes(32);
    // The word order is kept, and only the four bytes inside each word are reversed.
    for (int w = 0; w < 8; ++w)
        std::reverse_copy(magmaKey.begin() + 4 * w, magmaKey.begin() + 4 * w + 4, keyBytes.begin() + 4 * w);
    Bytes plain = FromHex("fedcba9876543210"), cipher = FromHex("4ee901e5c2d8ca3d");
    std::reverse(plain.begin(), plain.end());
    std::reverse(cipher.begin(), cipher.end());
    // Each trial draws a new random split, so the ciphertext must be the same whatever the mask.
    for (int trial = 0; trial < 4; ++trial) {
        const SharedKey key = SplitKeyBytes(keyBytes, rng_);
        uint32_t block[2];
        MrInternalBufferUint8ToUint32(plain.data(), block);
        MrInternalBasicEncrypt(block, key.View(), kMrParamExpandedSboxId_Tc26_Gost_28147_ParamSetISO);
        Bytes out(8);
        MrInternalBufferUint32ToUint8(block, out.data());
        EXPECT_EQ(out, cipher);
        // Decryption works in place on the encrypted block and must give the plaintext back.
        MrInternalBasicDecrypt(block, key.View(), kMrParamExpandedSboxId_Tc26_Gost_28147_ParamSetISO);
        MrInternalBufferUint32ToUint8(block, out.data());
        EXPECT_EQ(out, plain);
    }
}

TEST_F(Gost89, RoundFunctionMatchesTheGostR3412Examples) {
    const uint32_t* sbox = kMrParamExpandedSboxId_Tc26_Gost_28147_ParamSetISO;
    struct Case {
        uint32_t k, a, g;
    };
    // g[k](a) = t(a + k) <<< 11; the round with n2 = 0 computes exactly that.
    for (const Case& c : std::vector<Case>{{0x87654321, 0xfedcba98, 0xfdcbc20c},
                                           {0xfdcbc20c, 0x87654321, 0x7e791a4b},
                                           {0x7e791a4b, 0xfdcbc20c, 0xc76549ec},
                                           {0xc76549ec, 0x7e791a4b, 0x9791c849}}) {
        SCOPED_TRACE(c.k);
        // The key share c.k - mask plus mask recombines to c.k, so the expected g must not depend
        // on the random mask.
        const uint32_t mask = static_cast<uint32_t>(rng_());
        EXPECT_EQ(MrInternalBasicCycle(c.a, 0, c.k - mask, mask, sbox), c.g);
        // An all-ones n2 must give the complement of g, which fits the round XOR-ing n2 into g.
        EXPECT_EQ(MrInternalBasicCycle(c.a, 0xFFFFFFFF, c.k - mask, mask, sbox), ~c.g);
    }
    // t alone: the round with a zero key, rotated back.
    for (const auto& [in, out] : std::vector<std::pair<uint32_t, uint32_t>>{{0xfdb97531, 0x2a196f34},
                                                                            {0x2a196f34, 0xebd9f03a},
                                                                            {0xebd9f03a, 0xb039bb3d},
                                                                            {0xb039bb3d, 0x68695433}}) {
        // With zero key and n2 the round returns t(a) rotated left by 11. Rotating right by 11 (>>
        // 11 | << 21) leaves t alone.
        const uint32_t rotated = MrInternalBasicCycle(in, 0, 0, 0, sbox);
        EXPECT_EQ((rotated >> 11) | (rotated << 21), out);
    }
}

TEST_F(Gost89, BlockCipherAgreesWithLibgcryptOnEveryPublicSet) {
    for (const ParamSet& set : PublicSets()) {
        SCOPED_TRACE(set.name);
        // The ASSERT stops this set before a null table reaches the cipher.
        ASSERT_TRUE(*set.table != nullptr);
        for (int trial = 0; trial < 8; ++trial) {
            Bytes keyBytes(32), plain(8);
            for (auto& b : keyBytes) b = static_cast<uint8_t>(rng_());
            for (auto& b : plain) b = static_cast<uint8_t>(rng_());
            gcry_cipher_hd_t handle;
            // ECB on a single 8-byte block is the plain block transform. libgcrypt takes the raw
            // key bytes, while the library under test takes words from SplitKeyBytes, so agreement
            // also checks the little-endian word reading.
            ASSERT_EQ(gcry_cipher_open(&handle, GCRY_CIPHER_GOST28147, GCRY_CIPHER_MODE_ECB, 0), 0u);
            ASSERT_EQ(gcry_cipher_setkey(handle, keyBytes.data(), keyBytes.size()), 0u);
            // gcry_cipher_ctl takes a non-const pointer, hence the const_cast. The OID string
            // selects libgcrypt's matching S-box.
            ASSERT_EQ(gcry_cipher_ctl(handle, GCRYCTL_SET_SBOX, const_cast<char*>(set.oid), 0), 0u);
            Bytes expected(8);
            ASSERT_EQ(gcry_cipher_encrypt(handle, expected.data(), 8, plain.data(), 8), 0u);
            gcry_cipher_close(handle);

            const SharedKey key = SplitKeyBytes(keyBytes, rng_);
            uint32_t block[2];
            MrInternalBufferUint8ToUint32(plain.data(), block);
            MrInternalBasicEncrypt(block, key.View(), *set.table);
            Bytes out(8);
            MrInternalBufferUint32ToUint8(block, out.data());
            EXPECT_EQ(out, expected);
            MrInternalBasicDecrypt(block, key.View(), *set.table);
            MrInternalBufferUint32ToUint8(block, out.data());
            EXPECT_EQ(out, plain);
        }
    }
}

TEST_F(Gost89, MacAgreesWithLibgcryptOnRandomMessages) {
    // The fixed lengths straddle the 8-byte block: under one block, exact multiples, one past, and
    // large inputs. Twelve random lengths from 1 to 5000 follow. Indexing sets by n % 8 gives each
    // of the 8 sets three of the 24 lengths.
    std::vector<size_t> lengths = {1, 2, 7, 8, 9, 15, 16, 17, 24, 1000, 65539, 3 * 1024 * 1024 + 5};
    for (int i = 0; i < 12; ++i) lengths.push_back(1 + rng_() % 5000);
    for (size_t n = 0; n < lengths.size(); ++n) {
        const ParamSet& set = PublicSets()[n % PublicSets().size()];
        SCOPED_TRACE(std::string(set.name) + " length " + std::to_string(lengths[n]));
        Bytes keyBytes(32), message(lengths[n]);
        for (auto& b : keyBytes) b = static_cast<uint8_t>(rng_());
        for (auto& b : message) b = static_cast<uint8_t>(rng_());
        // A fresh handle per message: libgcrypt's reset keeps its block count.
        gcry_mac_hd_t handle;
        ASSERT_EQ(gcry_mac_open(&handle, GCRY_MAC_GOST28147_IMIT, 0, nullptr), 0u);
        ASSERT_EQ(gcry_mac_ctl(handle, GCRYCTL_SET_SBOX, const_cast<char*>(set.oid), 0), 0u);
        ASSERT_EQ(gcry_mac_setkey(handle, keyBytes.data(), keyBytes.size()), 0u);
        ASSERT_EQ(gcry_mac_write(handle, message.data(), message.size()), 0u);
        // libgcrypt's GOST imitation MAC gives 4 bytes. length goes in as the buffer size and
        // comes back as the bytes written.
        Bytes expected(4);
        size_t length = expected.size();
        ASSERT_EQ(gcry_mac_read(handle, expected.data(), &length), 0u);
        gcry_mac_close(handle);

        const SharedKey key = SplitKeyBytes(keyBytes, rng_);
        EXPECT_EQ(Mac(false, *set.table, key.View(), message), expected);
    }
}

class Gost89Mac : public Gost89 {
protected:
    // Runs before each test, after the fixture is built. The fixed key words get a new random
    // split. sbox_ is a public set, and own_ is the variant's table.
    void SetUp() override {
        const uint32_t words[8] = {0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210,
                                   0x0F1E2D3C, 0x4B5A6978, 0x8796A5B4, 0xC3D2E1F0};
        key_ = Split(words, rng_);
        sbox_ = kMrParamExpandedSboxId_Gost28147_89_CryptoPro_A_ParamSet;
        own_ = kMrParamExpandedSboxId_Gost28147_89_Zorv_Qalt_ParamSet;
    }
    SharedKey key_;
    const uint32_t* sbox_ = nullptr;
    const uint32_t* own_ = nullptr;
};

TEST_F(Gost89Mac, StandardMacPadsShortMessagesToTwoBlocks) {
    const Bytes abc = {0x61, 0x62, 0x63};
    Bytes abcPadded = abc;
    abcPadded.resize(16);
    const Bytes eight = {1, 2, 3, 4, 5, 6, 7, 8};
    Bytes eightPadded = eight;
    eightPadded.resize(16);
    const Bytes sixteen(16, 0x5A);
    Bytes sixteenMore = sixteen;
    sixteenMore.resize(24);
    // Messages shorter than two blocks are zero-padded to 16 bytes, so empty input equals 16
    // zeros. Three bytes equal those three plus 13 zeros, and eight bytes equal sixteen.
    EXPECT_EQ(Mac(false, sbox_, key_.View(), {}), Mac(false, sbox_, key_.View(), Bytes(16, 0)));
    EXPECT_EQ(Mac(false, sbox_, key_.View(), abc), Mac(false, sbox_, key_.View(), abcPadded));
    EXPECT_EQ(Mac(false, sbox_, key_.View(), eight), Mac(false, sbox_, key_.View(), eightPadded));
    // Once two whole blocks are present, a third zero block changes the MAC, so 16 bytes is not
    // padded further.
    EXPECT_NE(Mac(false, sbox_, key_.View(), sixteen), Mac(false, sbox_, key_.View(), sixteenMore));
    Bytes seventeen(17, 0x33), seventeenPadded = seventeen;
    seventeenPadded.resize(24);
    // Past two blocks, a partial block is zero-padded to the next multiple of eight: 17 bytes act
    // as 24.
    EXPECT_EQ(Mac(false, sbox_, key_.View(), seventeen), Mac(false, sbox_, key_.View(), seventeenPadded));
}

TEST_F(Gost89Mac, VariantMacPadsWithItsInitialValue) {
    // With no input, the variant's MAC is the first four bytes of its initial value.
    EXPECT_EQ(Mac(true, own_, key_.View(), {}), Bytes(zorvQaltMacInitialIv, zorvQaltMacInitialIv + 4));
    const Bytes five = {9, 8, 7, 6, 5};
    Bytes fivePadded = five;
    // Five bytes are completed to one block by the first three bytes of the initial value, not by
    // zeros.
    fivePadded.insert(fivePadded.end(), zorvQaltMacInitialIv, zorvQaltMacInitialIv + 3);
    EXPECT_EQ(Mac(true, own_, key_.View(), five), Mac(true, own_, key_.View(), fivePadded));
    // Whole blocks take no padding, and the variant differs from the standard MAC.
    const Bytes eight = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_NE(Mac(true, own_, key_.View(), eight), Mac(false, own_, key_.View(), eight));
}

TEST_F(Gost89Mac, ResultDoesNotDependOnHowTheMessageIsCut) {
    Bytes message(1000);
    for (auto& b : message) b = static_cast<uint8_t>(rng_());
    for (bool variant : {false, true}) {
        const uint32_t* sbox = variant ? own_ : sbox_;
        // whole comes from a single update. Each cutting must match it. For example, {13, 8, 1}
        // repeats 13, 8, 1 across the 1000 bytes, and the last piece is clamped.
        const Bytes whole = Mac(variant, sbox, key_.View(), message);
        for (const std::vector<size_t>& pieces :
             std::vector<std::vector<size_t>>{{1}, {3}, {7}, {1, 3, 7}, {13, 8, 1}}) {
            EXPECT_EQ(Mac(variant, sbox, key_.View(), message, pieces), whole);
        }
    }
}

// Values of the system's own variant, which no outside implementation computes: frozen so that a
// change to the variant, its S-boxes or its initial value cannot pass unnoticed.
TEST_F(Gost89Mac, VariantMacGoldenValues) {
    // The key is fixed but its split is random, so the frozen values also confirm the variant is
    // independent of the mask.
    const uint32_t words[8] = {0x11111111, 0x22222222, 0x33333333, 0x44444444,
                               0x55555555, 0x66666666, 0x77777777, 0x88888888};
    const SharedKey key = Split(words, rng_);
    Bytes ramp(100);
    // The inputs are prefixes of the ramp 0, 1, 2, …, 99 of the listed lengths.
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>(i);
    struct Case {
        size_t length;
        std::string mac;
    };
    for (const Case& c : std::vector<Case>{
             {0, "b7136ec9"}, {1, "db35027a"}, {8, "97e20ceb"}, {13, "e689294b"}, {100, "3608f9d6"}}) {
        SCOPED_TRACE(c.length);
        const Bytes mac = Mac(true, own_, key.View(), Bytes(ramp.begin(), ramp.begin() + c.length));
        std::string hex;
        // Lowercase hex, high nibble first, to match the frozen strings.
        for (uint8_t b : mac) hex += "0123456789abcdef"[b >> 4], hex += "0123456789abcdef"[b & 15];
        EXPECT_EQ(hex, c.mac);
    }
}

TEST_F(Gost89Mac, ExportAndImportCarryARunningMac) {
    Bytes message(77);
    for (auto& b : message) b = static_cast<uint8_t>(rng_());
    for (bool variant : {false, true}) {
        const uint32_t* sbox = variant ? own_ : sbox_;
        const MrKeySymmetric key = key_.View();
        MrCipherGost89Context context{};
        ASSERT_EQ(variant ? MrZorvQalt28MacInitialize(&context, sbox, &key, 0)
                          : MrCipherGost89MacInitialize(&context, sbox, &key, 0),
                  kMrStatusOk);
        size_t taken = 0;
        // 45 bytes is not a multiple of 8, so export must carry a partial block along with the
        // running value. The later 32 bytes complete the 77-byte message.
        ASSERT_EQ(MrCipherGost89MacUpdate(&context, sbox, &key, message.data(), 45, &taken), kMrStatusOk);
        uint8_t blob[kMrCipherGost89ExportSizeInBytes];
        ASSERT_EQ(MrCipherGost89ExportContext(&context, blob), kMrStatusOk);
        MrCipherGost89Context restored{};
        ASSERT_EQ(MrCipherGost89ImportContext(blob, &restored), kMrStatusOk);
        // The processed length survives the round trip through the blob.
        EXPECT_EQ(MrCipherGetProcessedLength(&restored), 45u);
        MrCipherGost89Context cloned{};
        ASSERT_EQ(MrCipherGost89Clone(&context, &cloned), kMrStatusOk);
        Bytes macs[3];
        // The same remaining 32 bytes go into the original, the imported and the cloned context.
        // Each MAC is stored by which pointer produced it.
        for (auto* c : {&context, &restored, &cloned}) {
            ASSERT_EQ(MrCipherGost89MacUpdate(c, sbox, &key, message.data() + 45, 32, &taken), kMrStatusOk);
            Bytes mac(4);
            ASSERT_EQ(MrCipherGost89MacFinalize(c, sbox, &key, mac.data()), kMrStatusOk);
            macs[c == &context ? 0 : c == &restored ? 1 : 2] = mac;
        }
        EXPECT_EQ(macs[1], macs[0]);
        EXPECT_EQ(macs[2], macs[0]);
        // All three must also equal the one-shot MAC of the whole message.
        EXPECT_EQ(macs[0], Mac(variant, sbox, key, message));
    }
}

TEST_F(Gost89Mac, ExportRefusesMeshingCountsThatDoNotFitTheBlob) {
    const MrKeySymmetric key = key_.View();
    MrCipherGost89Context context{};
    // A count one past the 32-bit range is accepted at initialization but refused by export.
    // 0xFFFFFFF8, a multiple of eight just below that range, exports.
    ASSERT_EQ(MrCipherGost89MacInitialize(&context, sbox_, &key, 0x100000000ull), kMrStatusOk);
    uint8_t blob[kMrCipherGost89ExportSizeInBytes];
    EXPECT_EQ(MrCipherGost89ExportContext(&context, blob), kMrStatusLengthError);
    ASSERT_EQ(MrCipherGost89MacInitialize(&context, sbox_, &key, 0xFFFFFFF8ull), kMrStatusOk);
    EXPECT_EQ(MrCipherGost89ExportContext(&context, blob), kMrStatusOk);
}

TEST_F(Gost89Mac, MeshingPeriodStopsTheUpdateAtItsBoundary) {
    const MrKeySymmetric key = key_.View();
    MrCipherGost89Context context{};
    // With a period of 16, a 20-byte update stops after 16 bytes, reports kMrStatusMeshingNeeded
    // and sets keyMeshingNeeded.
    ASSERT_EQ(MrCipherGost89MacInitialize(&context, sbox_, &key, 16), kMrStatusOk);
    const Bytes data(20, 1);
    size_t taken = 0;
    EXPECT_EQ(MrCipherGost89MacUpdate(&context, sbox_, &key, data.data(), data.size(), &taken),
              kMrStatusMeshingNeeded);
    EXPECT_EQ(taken, 16u);
    EXPECT_TRUE(MrCipherGost89GetCipherState(&context)->keyMeshingNeeded);
    // Until meshing is done, further updates are refused with the same status.
    EXPECT_EQ(MrCipherGost89MacUpdate(&context, sbox_, &key, data.data(), 4, &taken), kMrStatusMeshingNeeded);
    // A period of 12 is rejected, while 16 was accepted.
    EXPECT_EQ(MrCipherGost89MacInitialize(&context, sbox_, &key, 12), kMrStatusLengthError);
}

TEST_F(Gost89Mac, ArgumentFailures) {
    const MrKeySymmetric key = key_.View();
    // The mask share is missing, which initialization must refuse.
    const MrKeySymmetric noMask{key_.underMask.data(), nullptr};
    MrCipherGost89Context context{};
    uint8_t mac[4];
    size_t taken = 0;
    EXPECT_EQ(MrCipherGost89MacInitialize(nullptr, sbox_, &key, 0), kMrStatusNullPtrError);
    EXPECT_EQ(MrCipherGost89MacInitialize(&context, nullptr, &key, 0), kMrStatusNullPtrError);
    EXPECT_EQ(MrCipherGost89MacInitialize(&context, sbox_, &noMask, 0), kMrStatusNullPtrError);
    // The zeroed context was never initialized, so finalize and update report an algorithm error
    // rather than running.
    EXPECT_EQ(MrCipherGost89MacFinalize(&context, sbox_, &key, mac), kMrStatusAlgorithmError);
    EXPECT_EQ(MrCipherGost89MacUpdate(&context, sbox_, &key, mac, 1, &taken), kMrStatusAlgorithmError);
    ASSERT_EQ(MrCipherGost89MacInitialize(&context, sbox_, &key, 0), kMrStatusOk);
    // After a good initialization, null data or a null output buffer is still refused.
    EXPECT_EQ(MrCipherGost89MacUpdate(&context, sbox_, &key, nullptr, 1, &taken), kMrStatusNullPtrError);
    EXPECT_EQ(MrCipherGost89MacFinalize(&context, sbox_, &key, nullptr), kMrStatusNullPtrError);
    EXPECT_EQ(MrCipherGost89GetCipherState(nullptr), nullptr);
    EXPECT_EQ(MrCipherGetProcessedLength(nullptr), 0u);
}

TEST_F(Gost89Mac, KeyMacsEqualTheMacOfTheClearKey) {
    const uint32_t kekWords[8] = {5, 6, 7, 8, 9, 10, 11, 12};
    const SharedKey kek = Split(kekWords, rng_);
    const MrKeySymmetric kekView = kek.View(), source = key_.View();
    Bytes clear(32);
    // The clear key is rebuilt by adding the shares and written little-endian per word, the layout
    // SplitKeyBytes reads. Its MAC under the KEK is the expected value.
    for (int i = 0; i < 8; ++i) {
        const uint32_t word = key_.underMask[i] + key_.mask[i];
        for (int j = 0; j < 4; ++j) clear[4 * i + j] = static_cast<uint8_t>(word >> (8 * j));
    }
    const Bytes expected = Mac(false, sbox_, kekView, clear);
    MrCipherGost89Context context{};
    // The scratch buffer starts as 0xAA bytes and must come back all zero.
    uint8_t tmp[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    Bytes mac(4);
    ASSERT_EQ(MrCipherGost89MacComputeSymmetricKey(&context, sbox_, &kekView, &source, tmp, mac.data()),
              kMrStatusOk);
    EXPECT_EQ(mac, expected);
    EXPECT_EQ(Bytes(tmp, tmp + 8), Bytes(8, 0));

    // Fed in two calls, resuming inside a word.
    ASSERT_EQ(MrCipherGost89MacInitialize(&context, sbox_, &kekView, 0), kMrStatusOk);
    size_t taken = 0;
    ASSERT_EQ(MrCipherGost89MacUpdate(&context, sbox_, &kekView, clear.data(), 6, &taken), kMrStatusOk);
    size_t processed = 6;
    ASSERT_EQ(MrCipherGost89MacUpdateSymmetricKey(&context, sbox_, &kekView, &source, &processed),
              kMrStatusOk);
    EXPECT_EQ(processed, 26u);
    ASSERT_EQ(MrCipherGost89MacFinalize(&context, sbox_, &kekView, mac.data()), kMrStatusOk);
    EXPECT_EQ(mac, expected);
    // With all 32 key bytes already counted, nothing is left to add, so the call fails with a
    // length error.
    processed = 32;
    EXPECT_EQ(MrCipherGost89MacUpdateSymmetricKey(&context, sbox_, &kekView, &source, &processed),
              kMrStatusLengthError);
}

TEST_F(Gost89Mac, PrngBlockIsOneSixteenRoundTransform) {
    const uint32_t prev[2] = {0x01020304, 0x05060708};
    uint32_t next[2];
    // The PRNG step is checked against a MAC whose IV is prev and which takes one all-zero block.
    // The running value must hold the same two words as next.
    ASSERT_EQ(MrCipherGost89PrngMaskBlockProduce(prev, key_.underMask.data(), key_.mask.data(), sbox_, next),
              kMrStatusOk);
    // The MAC's running value after one zero block from IV prev is the same transform.
    uint8_t iv[8];
    MrInternalBufferUint32ToUint8(prev, iv);
    const MrKeySymmetric key = key_.View();
    MrCipherGost89Context context{};
    ASSERT_EQ(MrCipherGost89MacIvInitialize(&context, sbox_, &key, iv, 0), kMrStatusOk);
    const uint8_t zeros[8] = {};
    size_t taken = 0;
    ASSERT_EQ(MrCipherGost89MacUpdate(&context, sbox_, &key, zeros, 8, &taken), kMrStatusOk);
    EXPECT_EQ(MrCipherGost89GetCipherState(&context)->iv[0], next[0]);
    EXPECT_EQ(MrCipherGost89GetCipherState(&context)->iv[1], next[1]);
    // A null underMask share is refused.
    EXPECT_EQ(MrCipherGost89PrngMaskBlockProduce(prev, nullptr, key_.mask.data(), sbox_, next),
              kMrStatusNullPtrError);
}

TEST_F(Gost89, ExpandSboxBuildsThePublishedTableAndRefusesBadNibbles) {
    // RFC 7836 param Z as 8 rows of 16.
    const std::string rows =
        "C462A5B9E8D703F1"
        "68239A5C1E47BD0F"
        "B3582FADE174C960"
        "C821D4F670A53E9B"
        "7F5A816D093EB42C"
        "5DF692CAB78143E0"
        "8E25691CF4B0DA37"
        "17ED05834FA69CB2";
    uint8_t sbox[128];
    // Each hex digit becomes one 4-bit entry, giving 8 rows of 16.
    for (size_t i = 0; i < 128; ++i)
        sbox[i] = static_cast<uint8_t>(std::stoi(rows.substr(i, 1), nullptr, 16));
    // The fill value shows any slot the expansion fails to write, since every entry must equal the
    // library's own table.
    std::vector<uint32_t> expanded(kMrCipherGost89SboxExpandedTableSize, 0xDEADBEEF);
    ASSERT_EQ(MrCipherGost89ExpandSbox(sbox, expanded.data()), kMrStatusOk);
    EXPECT_TRUE(
        std::equal(expanded.begin(), expanded.end(), kMrParamExpandedSboxId_Tc26_Gost_28147_ParamSetISO));
    // Index 1024 must be written as zero rather than keep the fill.
    EXPECT_EQ(expanded[1024], 0u);

    // 0x10 does not fit in four bits. Expansion must fail and leave the output untouched, so it
    // validates the input before writing.
    sbox[77] = 0x10;
    std::vector<uint32_t> untouched(kMrCipherGost89SboxExpandedTableSize, 0xDEADBEEF);
    EXPECT_EQ(MrCipherGost89ExpandSbox(sbox, untouched.data()), kMrStatusBadInputError);
    EXPECT_EQ(untouched, std::vector<uint32_t>(kMrCipherGost89SboxExpandedTableSize, 0xDEADBEEF));
    EXPECT_EQ(MrCipherGost89ExpandSbox(nullptr, untouched.data()), kMrStatusNullPtrError);
}

TEST_F(Gost89, StateExportRoundTrips) {
    // iv words, then keyMeshingNeeded true and ivMeshingNeeded false, as the import checks below
    // confirm.
    const MrCipherState state{{0x01020304, 0xA0B0C0D0}, true, false};
    uint8_t blob[kMrCipherStateExportSizeInBytes];
    ASSERT_EQ(MrCipherStateExportContext(&state, blob), kMrStatusOk);
    // blob[0] is 0x01, the most significant byte of iv[0] = 0x01020304, so words are written
    // big-endian. After the 8 iv bytes, blob[8] holds the keyMeshingNeeded flag as 1.
    EXPECT_EQ(blob[0], 0x01);
    EXPECT_EQ(blob[8], 1);
    MrCipherState back{};
    ASSERT_EQ(MrCipherStateImportContext(blob, &back), kMrStatusOk);
    EXPECT_EQ(back.iv[1], 0xA0B0C0D0u);
    EXPECT_TRUE(back.keyMeshingNeeded);
    EXPECT_FALSE(back.ivMeshingNeeded);
    MrCipherState copy{};
    ASSERT_EQ(MrCipherStateClone(&state, &copy), kMrStatusOk);
    EXPECT_EQ(copy.iv[0], state.iv[0]);
    // Cloning a null state is refused.
    EXPECT_EQ(MrCipherStateClone(nullptr, &copy), kMrStatusNullPtrError);
}

}  // namespace
