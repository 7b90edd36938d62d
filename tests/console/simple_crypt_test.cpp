/*
 * GoogleTest cases for SimpleCrypt. They cover round trips in four compression and protection
 * modes, with the version and flag bytes checked; the randomness of cipher texts; reading cipher
 * texts that earlier consoles wrote; and refusal of foreign, cut, flipped or keyless input, each
 * with its lastError. They also cover the kMaxPlainBytes cap on what decompression may yield.
 * Every test builds its own cipher from kConsoleKey, three of them through ConsoleCipher(), so no
 * cipher state passes from one test to another.
 */
#include "simple_crypt.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <algorithm>
#include <string>
#include <vector>

#include "qt_printers.h"

namespace {

constexpr quint64 kConsoleKey = 0x3f7a1c9e52d8b04;

// The cipher as the console sets it up: always compressed and protected by a hash; returned by
// value, so each test gets its own.
SimpleCrypt ConsoleCipher() {
    SimpleCrypt cipher(kConsoleKey);
    cipher.setCompressionMode(SimpleCrypt::CompressionAlways);
    cipher.setIntegrityProtectionMode(SimpleCrypt::ProtectionHash);
    return cipher;
}

TEST(SimpleCryptTest, EveryModeDeciphersWhatItEnciphered) {
    struct mode_t {
        SimpleCrypt::CompressionMode compression;
        SimpleCrypt::IntegrityProtectionMode protection;
        // The byte the test expects at offset 1 of every cipher text made in this mode.
        char flags;
    };
    const std::vector<mode_t> modes = {
        {SimpleCrypt::CompressionAlways, SimpleCrypt::ProtectionHash, 0x05},
        {SimpleCrypt::CompressionNever, SimpleCrypt::ProtectionChecksum, 0x02},
        {SimpleCrypt::CompressionNever, SimpleCrypt::ProtectionNone, 0x00},
        {SimpleCrypt::CompressionAlways, SimpleCrypt::ProtectionChecksum, 0x03},
    };
    // ASCII, Cyrillic with spaces, an emoji (four UTF-8 bytes), and a 500-character run that gives
    // compression something to shrink.
    const std::vector<QString> texts = {"admin", "Пароль с пробелом 1!", "😀 emoji", QString(500, 'x')};
    for (const mode_t& mode : modes) {
        for (const QString& text : texts) {
            // Each failure names the flag byte and the first 20 characters of the text it came
            // from.
            SCOPED_TRACE(int(mode.flags));
            SCOPED_TRACE(text.left(20).toStdString());
            SimpleCrypt cipher(kConsoleKey);
            cipher.setCompressionMode(mode.compression);
            cipher.setIntegrityProtectionMode(mode.protection);
            const QByteArray first = cipher.encryptToByteArray(text.toUtf8());
            const QByteArray second = cipher.encryptToByteArray(text.toUtf8());
            // Fatal, so that the reads of bytes 0 and 1 below stay in range.
            ASSERT_GE(first.size(), 3);
            EXPECT_EQ(first.at(0), SimpleCrypt::kVersion);
            EXPECT_EQ(first.at(1), mode.flags);
            // Both cipher texts of the same text must give it back, although the random first byte
            // makes them differ.
            EXPECT_EQ(cipher.decryptToString(first), text);
            EXPECT_EQ(cipher.decryptToString(second), text);
            EXPECT_EQ(cipher.lastError(), SimpleCrypt::ErrorNoError);
        }
    }
}

TEST(SimpleCryptTest, TheRandomFirstByteMakesEachCipherTextDiffer) {
    SimpleCrypt cipher = ConsoleCipher();
    std::vector<QByteArray> seen;
    for (int i = 0; i < 8; ++i) seen.push_back(cipher.encryptToByteArray("admin"));
    std::sort(seen.begin(), seen.end());
    // Eight cipher texts of one text, sorted and deduplicated, must leave at least two distinct
    // ones; all eight equal would mean no random byte.
    EXPECT_GT(std::unique(seen.begin(), seen.end()) - seen.begin(), 1);
}

// Cipher texts made by an independent implementation of the algorithm (zlib level 9 behind the
// big-endian length, SHA-1, the XOR chain), as an earlier console wrote them.
TEST(SimpleCryptTest, CipherTextsOfEarlierConsolesDecipher) {
    SimpleCrypt cipher = ConsoleCipher();
    EXPECT_EQ(cipher.decryptToString(
                  QByteArray::fromBase64("AwVeByOXWfkAx1Qri0/SSM1UsEacPbob7O/uHepEwamTXFvQ+x/Ufw==")),
              "admin");
    EXPECT_EQ(cipher.decryptToString(QByteArray::fromBase64(
                  "AwXHaYhKMoDLusL+BNWWE9rx+4oLugqrXF9Up1AO96mcGZYQKjmt1F7sr/OOerNG7ObU")),
              "Пароль-1!");
}

TEST(SimpleCryptTest, ForeignOrDamagedCipherTextsGiveNothing) {
    SimpleCrypt cipher = ConsoleCipher();
    const QByteArray good = cipher.encryptToByteArray("admin");

    QByteArray otherVersion = good;
    // Only the version byte changes, so the decryptor must stop there with ErrorUnknownVersion
    // before any other check.
    otherVersion[0] = 2;
    EXPECT_EQ(cipher.decryptToByteArray(otherVersion), QByteArray());
    EXPECT_EQ(cipher.lastError(), SimpleCrypt::ErrorUnknownVersion);

    // Every prefix from 3 through 22 bytes keeps the version and flag bytes intact, so each is
    // expected to fail the integrity check rather than the version check.
    for (int size = 3; size <= 22; ++size) {
        SCOPED_TRACE(size);
        EXPECT_EQ(cipher.decryptToByteArray(good.left(size)), QByteArray());
        EXPECT_EQ(cipher.lastError(), SimpleCrypt::ErrorIntegrityFailed);
    }

    QByteArray tampered = good;
    // Flips the lowest bit of the last byte; a single bit is enough to fail the hash.
    tampered[tampered.size() - 1] = char(tampered.at(tampered.size() - 1) ^ 1);
    EXPECT_EQ(cipher.decryptToByteArray(tampered), QByteArray());
    EXPECT_EQ(cipher.lastError(), SimpleCrypt::ErrorIntegrityFailed);

    // A key off by one must give nothing; only the empty result is checked here, not the error
    // code.
    SimpleCrypt otherKey(kConsoleKey + 1);
    EXPECT_EQ(otherKey.decryptToByteArray(good), QByteArray());

    SimpleCrypt noKey;
    // A cipher without a key refuses both ways: empty output, and ErrorNoKeySet on encryption.
    EXPECT_EQ(noKey.encryptToByteArray("admin"), QByteArray());
    EXPECT_EQ(noKey.lastError(), SimpleCrypt::ErrorNoKeySet);
    EXPECT_EQ(noKey.decryptToByteArray(good), QByteArray());
}

// A few bytes that unpack to far more than any credentials, behind a length prefix that claims little.
TEST(SimpleCryptTest, WhatACipherTextUnpacksToIsBounded) {
    QByteArray packed = qCompress(QByteArray(SimpleCrypt::kMaxPlainBytes + 1, 'a'), 9);
    // qCompress output begins with the big-endian length of the unpacked data; overwriting it with
    // 16 makes the prefix claim 16 bytes while the stream unpacks to one byte over the bound.
    qToBigEndian<quint32>(16, packed.data());
    SimpleCrypt cipher(kConsoleKey);
    cipher.setCompressionMode(SimpleCrypt::CompressionNever);
    cipher.setIntegrityProtectionMode(SimpleCrypt::ProtectionHash);
    // Encrypted uncompressed, so the packed bytes are the plain text as they stand and the hash
    // covers them unchanged.
    QByteArray bomb = cipher.encryptToByteArray(packed);
    ASSERT_FALSE(bomb.isEmpty());
    // Setting the compression flag afterwards makes decryption unpack the payload; the test
    // expects this to pass the hash, so the flag byte lies outside what the hash covers.
    bomb[1] = char(bomb.at(1) | SimpleCrypt::CryptoFlagCompression);

    EXPECT_EQ(cipher.decryptToByteArray(bomb), QByteArray());
    EXPECT_EQ(cipher.lastError(), SimpleCrypt::ErrorIntegrityFailed);

    // The same at the bound still unpacks.
    QByteArray fits = cipher.encryptToByteArray(qCompress(QByteArray(SimpleCrypt::kMaxPlainBytes, 'a'), 9));
    fits[1] = char(fits.at(1) | SimpleCrypt::CryptoFlagCompression);
    // Exactly kMaxPlainBytes unpacks whole, so the bound is inclusive.
    EXPECT_EQ(cipher.decryptToByteArray(fits).size(), SimpleCrypt::kMaxPlainBytes);
}

}  // namespace
