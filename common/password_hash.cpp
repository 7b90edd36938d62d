/*
 * Hashes and checks stored passwords with OpenSSL's PBKDF2-HMAC-SHA-256. Make draws a salt from
 * the system generator, derives a hash and joins scheme, count, salt and hash with '$'. Verify and
 * IsCurrent both go through Parse, which splits and bounds a stored value. Verify then re-derives
 * with the stored salt, count and hash length and compares in constant time. A value without the
 * scheme prefix is compared as plain text.
 */
#include "password_hash.h"

#include <openssl/evp.h>

#include <QByteArray>
#include <QRandomGenerator>
#include <QStringList>
#include <iterator>
#include <optional>

namespace password_hash {

namespace {

// Bounds that a stored salt and hash must keep; Make's 16 and 32 bytes fall within them.
constexpr int kMinSaltBytes = 8;
constexpr int kMaxSaltBytes = 64;
constexpr int kMinHashBytes = 16;
constexpr int kMaxHashBytes = 64;

struct parsed_hash_t {
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

QByteArray Derive(const QString& password, const QByteArray& salt, int iterations, int length) {
    const QByteArray secret = password.toUtf8();
    QByteArray out(length, '\0');
    const int ok = PKCS5_PBKDF2_HMAC(
        secret.constData(), secret.size(), reinterpret_cast<const unsigned char*>(salt.constData()),
        salt.size(), iterations, EVP_sha256(), length, reinterpret_cast<unsigned char*>(out.data()));
    // Only an allocation failure inside the library gets here; an empty result never matches.
    return ok == 1 ? out : QByteArray();
}

bool IsHashed(const QString& stored) {
    return stored.startsWith(QLatin1String(kScheme) + '$');
}

std::optional<QByteArray> StrictBase64(const QString& text) {
    const QByteArray encoded = text.toLatin1();
    const QByteArray decoded = QByteArray::fromBase64(encoded);
    // fromBase64 skips what it does not understand; a value that does not survive the round trip is damaged.
    if (decoded.toBase64() != encoded) return std::nullopt;
    return decoded;
}

std::optional<parsed_hash_t> Parse(const QString& stored) {
    const QStringList parts = stored.split('$');
    if (parts.size() != 4 || parts[0] != QLatin1String(kScheme)) return std::nullopt;
    bool numeric = false;
    parsed_hash_t parsed;
    parsed.iterations = parts[1].toInt(&numeric);
    // Printing the count back with QString::number refuses spellings such as "0100" that toInt
    // reads, so one count has one spelling.
    if (!numeric || parts[1] != QString::number(parsed.iterations) || parsed.iterations < 1 ||
        parsed.iterations > kMaxIterations) {
        return std::nullopt;
    }
    const auto salt = StrictBase64(parts[2]);
    const auto hash = StrictBase64(parts[3]);
    if (!salt || !hash || salt->size() < kMinSaltBytes || salt->size() > kMaxSaltBytes ||
        hash->size() < kMinHashBytes || hash->size() > kMaxHashBytes) {
        return std::nullopt;
    }
    parsed.salt = *salt;
    parsed.hash = *hash;
    return parsed;
}

// ORs the XOR of every byte pair, so the loop runs the full length wherever the bytes first
// differ; only a difference in length returns early.
bool ConstantTimeEqual(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    for (int i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

}  // namespace

QString Make(const QString& password, int iterations) {
    // kSaltBytes of 16 gives four 32-bit words, filled by the system generator and read back as 16
    // bytes.
    quint32 words[kSaltBytes / sizeof(quint32)];
    QRandomGenerator::system()->generate(std::begin(words), std::end(words));
    const QByteArray salt(reinterpret_cast<const char*>(words), sizeof(words));
    const QByteArray hash = Derive(password, salt, iterations, kHashBytes);
    return QString("%1$%2$%3$%4")
        .arg(QLatin1String(kScheme), QString::number(iterations), QString::fromLatin1(salt.toBase64()),
             QString::fromLatin1(hash.toBase64()));
}

Verdict Verify(const QString& stored, const QString& password) {
    if (!IsHashed(stored)) {
        // A legacy row: an empty stored password never opens an account.
        if (stored.isEmpty()) return Verdict::kMalformed;
        return ConstantTimeEqual(stored.toUtf8(), password.toUtf8()) ? Verdict::kMatch : Verdict::kMismatch;
    }
    const auto parsed = Parse(stored);
    if (!parsed) return Verdict::kMalformed;
    // Deriving as many bytes as the stored hash holds lets hashes of 16 to 64 bytes verify, not
    // only kHashBytes.
    const QByteArray derived = Derive(password, parsed->salt, parsed->iterations, parsed->hash.size());
    return ConstantTimeEqual(derived, parsed->hash) ? Verdict::kMatch : Verdict::kMismatch;
}

bool IsCurrent(const QString& stored) {
    const auto parsed = Parse(stored);
    // A legacy or malformed value is never current, so it always reads as needing replacement.
    return parsed && parsed->iterations >= kIterations;
}

void SpendVerificationTime(const QString& password) {
    // A fixed salt is enough here: the result is discarded, and only the kIterations rounds of
    // work matter.
    static const QByteArray kDummySalt(kSaltBytes, 'x');
    Derive(password, kDummySalt, kIterations, kHashBytes);
}

}  // namespace password_hash
