#pragma once

#include <QString>

// Stored passwords: PBKDF2-HMAC-SHA-256 with a random salt per password, kept in users.pwd as
//
//     pbkdf2-sha256$<iterations>$<salt>$<hash>
//
// with the iteration count in decimal and salt and hash in standard base64 with padding. The password
// is hashed as its UTF-8 bytes. Python reproduces a stored value with
//     base64.b64encode(hashlib.pbkdf2_hmac("sha256", password.encode(), salt, iterations))
// which is how the installation writes the first administrator's row. A stored value without the
// prefix is a plain-text password from before hashing; it still logs in once and is then replaced.
namespace password_hash {

inline constexpr const char* kScheme = "pbkdf2-sha256";
// Slow on purpose: tens of milliseconds per login on current hardware.
inline constexpr int kIterations = 250000;
// A stored value is never trusted to cost more than this (about seconds, not hours).
inline constexpr int kMaxIterations = 10000000;
inline constexpr int kSaltBytes = 16;
inline constexpr int kHashBytes = 32;

// A new stored value for the password, with a fresh salt.
QString Make(const QString& password, int iterations = kIterations);

enum class Verdict {
    kMatch,      // the password is right
    kMismatch,   // the password is wrong
    kMalformed,  // the stored value is neither a usable hash nor a usable legacy password
};
// Compares an entered password with a stored value in time that does not depend on where they differ.
Verdict Verify(const QString& stored, const QString& password);

// True when the stored value is a hash with at least the current iteration count, so that a
// successful login need not replace it.
bool IsCurrent(const QString& stored);

// Spends the time of one verification, so that a login with an unknown name costs as much as one
// with a wrong password.
void SpendVerificationTime(const QString& password);

}  // namespace password_hash
