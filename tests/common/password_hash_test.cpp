/*
 * Tests password_hash with a value written by Python's PBKDF2, with freshly made values, with
 * plain-text rows and with damaged stored strings. It checks Verify's three verdicts and which
 * values IsCurrent counts as current.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <vector>

#include "password_hash.h"

namespace {

using password_hash::Verdict;

// Written by Python: hashlib.pbkdf2_hmac("sha256", password.encode(), bytes(range(1, 17)), 1000),
// salt and hash in base64, as the installation writes the first administrator.
const QString kPythonStored =
    "pbkdf2-sha256$1000$AQIDBAUGBwgJCgsMDQ4PEA==$0JjwcXjXfhqOfSVWUYXbD6nDRrV8PmQRzOZfxmpMgAs=";
const QString kPythonPassword = "Пароль-1";

// The password is not ASCII, so a match also shows that both sides hash the same UTF-8 bytes that
// Python's encode() gives.
TEST(PasswordHash, VerifiesWhatPythonWrote) {
    EXPECT_EQ(password_hash::Verify(kPythonStored, kPythonPassword), Verdict::kMatch);
    EXPECT_EQ(password_hash::Verify(kPythonStored, "Пароль-2"), Verdict::kMismatch);
    EXPECT_EQ(password_hash::Verify(kPythonStored, ""), Verdict::kMismatch);
    // Below the current cost: a successful login replaces it.
    EXPECT_FALSE(password_hash::IsCurrent(kPythonStored));
}

TEST(PasswordHash, NewValueHasTheDocumentedFormAndAFreshSalt) {
    const QString stored = password_hash::Make("s3cret");
    // The stored form is four fields split by '$': scheme, iteration count, base64 salt and base64
    // hash; the decoded sizes must equal kSaltBytes and kHashBytes.
    const QStringList parts = stored.split('$');
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[0], "pbkdf2-sha256");
    EXPECT_EQ(parts[1], QString::number(password_hash::kIterations));
    EXPECT_EQ(QByteArray::fromBase64(parts[2].toLatin1()).size(), password_hash::kSaltBytes);
    EXPECT_EQ(QByteArray::fromBase64(parts[3].toLatin1()).size(), password_hash::kHashBytes);
    EXPECT_FALSE(stored.contains("s3cret"));
    EXPECT_TRUE(password_hash::IsCurrent(stored));

    EXPECT_EQ(password_hash::Verify(stored, "s3cret"), Verdict::kMatch);
    EXPECT_EQ(password_hash::Verify(stored, "s3cret "), Verdict::kMismatch);
    // Two values made from one password differ because each gets its own salt.
    EXPECT_NE(password_hash::Make("s3cret"), stored);
}

TEST(PasswordHash, LegacyPlainTextComparesExactly) {
    // Values without the scheme prefix are compared as plain text, with case and trailing blanks
    // significant, and none of them counts as current.
    const std::vector<std::tuple<QString, QString, Verdict>> cases = {
        {"secret", "secret", Verdict::kMatch},
        {"secret", "Secret", Verdict::kMismatch},
        {"secret", "secret ", Verdict::kMismatch},
        {"пароль", "пароль", Verdict::kMatch},
        // An empty stored password never opens an account.
        {"", "", Verdict::kMalformed},
        {QString(), "", Verdict::kMalformed},
    };
    for (const auto& [stored, entered, verdict] : cases) {
        SCOPED_TRACE((stored + "/" + entered).toStdString());
        EXPECT_EQ(password_hash::Verify(stored, entered), verdict);
        EXPECT_FALSE(password_hash::IsCurrent(stored));
    }
}

TEST(PasswordHash, DamagedStoredValuesAreRefused) {
    const QString salt = "AQIDBAUGBwgJCgsMDQ4PEA==";
    const QString hash = "0JjwcXjXfhqOfSVWUYXbD6nDRrV8PmQRzOZfxmpMgAs=";
    // Each case keeps kPythonStored's salt and hash except for the one field under test, so each
    // isolates one defect: field count, count syntax or range, base64, or length.
    const std::vector<QString> cases = {
        "pbkdf2-sha256$",
        "pbkdf2-sha256$1000$" + salt,
        "pbkdf2-sha256$1000$" + salt + "$" + hash + "$extra",
        "pbkdf2-sha256$0$" + salt + "$" + hash,
        "pbkdf2-sha256$-5$" + salt + "$" + hash,
        "pbkdf2-sha256$+1000$" + salt + "$" + hash,
        "pbkdf2-sha256$1e3$" + salt + "$" + hash,
        // A row must not be able to make a login take hours.
        "pbkdf2-sha256$2000000000$" + salt + "$" + hash,
        "pbkdf2-sha256$1000$!!!!$" + hash,
        "pbkdf2-sha256$1000$" + salt + "$" + hash.left(20),
        "pbkdf2-sha256$1000$AQID$" + hash,
        "pbkdf2-sha256$1000$$" + hash,
    };
    for (const QString& stored : cases) {
        SCOPED_TRACE(stored.toStdString());
        // kPythonPassword matches this salt and hash at count 1000, so kMalformed can only come
        // from the damage.
        EXPECT_EQ(password_hash::Verify(stored, kPythonPassword), Verdict::kMalformed);
        EXPECT_FALSE(password_hash::IsCurrent(stored));
    }
}

}  // namespace
