/*
 * Enciphers and deciphers byte arrays with a 64-bit key split into 8 bytes. The output is a
 * version byte and a flags byte in the clear, then a random byte, an optional checksum or SHA-1 of
 * the payload, and the payload itself, which may have been packed with qCompress. Every byte after
 * the header is XORed with key byte (position mod 8) and with the previous enciphered byte.
 * Deciphering reverses the chain, checks the integrity bytes against the payload, then unpacks
 * within kMaxPlainBytes.
 */
#include "simple_crypt.h"

#include <zlib.h>

#include <QCryptographicHash>
#include <QDataStream>
#include <QRandomGenerator>
#include <optional>

#include "console_log.h"

namespace {

constexpr int kHeaderBytes = 2;      // version, flags
constexpr int kSizePrefixBytes = 4;  // qCompress's big-endian length before the zlib stream
constexpr int kChecksumBytes = 2;
constexpr int kHashBytes = 20;

QByteArray Sha1(const QByteArray& data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Sha1);
}

// qChecksum's 16-bit value, written big-endian by QDataStream's default byte order, so always 2
// bytes.
QByteArray Checksum(const QByteArray& data) {
    const quint16 sum = qChecksum(data.constData(), uint(data.size()));
    QByteArray bytes;
    QDataStream(&bytes, QIODevice::WriteOnly) << sum;  // big-endian
    return bytes;
}

// qUncompress trusts the length in front of the stream and keeps doubling its buffer for a stream that
// unpacks to more; this stops at `limit` bytes.
std::optional<QByteArray> Uncompress(const QByteArray& packed, int limit) {
    // The 4-byte length that qCompress puts first is skipped and never trusted. An input too short
    // to contain it fails.
    if (packed.size() < kSizePrefixBytes) return std::nullopt;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData() + kSizePrefixBytes));
    stream.avail_in = uInt(packed.size() - kSizePrefixBytes);
    // One byte more than `limit` makes an oversized stream show itself. With limit 100 the buffer
    // holds 101 bytes: a longer stream either does not end or produces 101 bytes, and both are
    // rejected.
    QByteArray plain(limit + 1, '\0');
    stream.next_out = reinterpret_cast<Bytef*>(plain.data());
    stream.avail_out = uInt(plain.size());
    const int status = inflate(&stream, Z_FINISH);
    const qint64 produced = qint64(stream.total_out);
    inflateEnd(&stream);
    // A truncated or corrupt stream does not reach Z_STREAM_END and is rejected along with
    // oversized ones.
    if (status != Z_STREAM_END || produced > limit) return std::nullopt;
    plain.resize(int(produced));
    return plain;
}

}  // namespace

SimpleCrypt::SimpleCrypt(quint64 key) {
    setKey(key);
}

void SimpleCrypt::setKey(quint64 key) {
    key_ = key;
    keyParts_.clear();
    // Least significant byte first, always 8 parts, so pos % 8 indexes every one of them.
    for (int i = 0; i < 8; ++i) keyParts_.append(char((key_ >> (8 * i)) & 0xFF));
}

QByteArray SimpleCrypt::encryptToByteArray(const QByteArray& plain) {
    if (keyParts_.isEmpty()) {
        qCWarning(lcConsoleLogin) << "No key set.";
        lastError_ = ErrorNoKeySet;
        return QByteArray();
    }
    if (plain.size() > kMaxPlainBytes) {
        qCWarning(lcConsoleLogin) << "Text too long to encipher.";
        lastError_ = ErrorIntegrityFailed;
        return QByteArray();
    }
    char flags = CryptoFlagNone;
    QByteArray data = plain;
    if (compressionMode_ != CompressionNever) {
        const QByteArray packed = qCompress(plain, 9);
        // Other than Always, the packed form is kept only when it is smaller. A 5-byte text grows
        // once qCompress adds its prefix and the zlib framing, so it stays plain.
        if (compressionMode_ == CompressionAlways || packed.size() < plain.size()) {
            data = packed;
            flags |= CryptoFlagCompression;
        }
    }
    QByteArray integrity;
    // Computed over the payload after packing, so decrypt can check it before unpacking anything.
    if (protectionMode_ == ProtectionChecksum) {
        flags |= CryptoFlagChecksum;
        integrity = Checksum(data);
    } else if (protectionMode_ == ProtectionHash) {
        flags |= CryptoFlagHash;
        integrity = Sha1(data);
    }

    // Because of the chaining, the random first byte changes every byte after it, so the same text
    // enciphers differently each time.
    QByteArray chained = char(QRandomGenerator::global()->bounded(256)) + integrity + data;
    char previous = 0;
    // c0 = b0 ^ k0, then c1 = b1 ^ k1 ^ c0, and so on; `previous` takes the value just written,
    // which is the enciphered byte.
    for (int pos = 0; pos < chained.size(); ++pos) {
        chained[pos] = char(chained.at(pos) ^ keyParts_.at(pos % 8) ^ previous);
        previous = chained.at(pos);
    }
    lastError_ = ErrorNoError;
    return QByteArray(1, kVersion) + char(flags) + chained;
}

QByteArray SimpleCrypt::decryptToByteArray(const QByteArray& cipher) {
    if (keyParts_.isEmpty()) {
        qCWarning(lcConsoleLogin) << "No key set.";
        lastError_ = ErrorNoKeySet;
        return QByteArray();
    }
    // Fewer than 3 bytes cannot hold the header and the random byte. This returns empty and leaves
    // lastError_ as it was.
    if (cipher.size() < kHeaderBytes + 1) return QByteArray();
    if (cipher.at(0) != kVersion) {
        qCWarning(lcConsoleLogin) << "Invalid version or not a cyphertext.";
        lastError_ = ErrorUnknownVersion;
        return QByteArray();
    }
    // Read as unsigned so that bit tests do not depend on the sign of char.
    const int flags = static_cast<unsigned char>(cipher.at(1));
    QByteArray data = cipher.mid(kHeaderBytes);
    char previous = 0;
    for (int pos = 0; pos < data.size(); ++pos) {
        // Saved before being overwritten, because the next byte's chain needs the enciphered
        // value, not the deciphered one.
        const char enciphered = data.at(pos);
        data[pos] = char(enciphered ^ previous ^ keyParts_.at(pos % 8));
        previous = enciphered;
    }
    data.remove(0, 1);  // the random byte

    // If the checksum flag is set, the hash flag is not looked at; encrypt never sets both.
    if (flags & CryptoFlagChecksum) {
        if (data.size() < kChecksumBytes || data.left(kChecksumBytes) != Checksum(data.mid(kChecksumBytes))) {
            lastError_ = ErrorIntegrityFailed;
            return QByteArray();
        }
        data.remove(0, kChecksumBytes);
    } else if (flags & CryptoFlagHash) {
        if (data.size() < kHashBytes || data.left(kHashBytes) != Sha1(data.mid(kHashBytes))) {
            lastError_ = ErrorIntegrityFailed;
            return QByteArray();
        }
        data.remove(0, kHashBytes);
    }
    // The limit applies to the unpacked size; for an unpacked payload it applies to the stored
    // bytes directly.
    if (flags & CryptoFlagCompression) {
        const std::optional<QByteArray> plain = Uncompress(data, kMaxPlainBytes);
        if (!plain) {
            qCWarning(lcConsoleLogin) << "Cyphertext does not unpack.";
            lastError_ = ErrorIntegrityFailed;
            return QByteArray();
        }
        data = *plain;
    } else if (data.size() > kMaxPlainBytes) {
        lastError_ = ErrorIntegrityFailed;
        return QByteArray();
    }
    lastError_ = ErrorNoError;
    return data;
}

QString SimpleCrypt::decryptToString(const QByteArray& cipher) {
    // Any failure gives an empty string. Bytes that are not valid UTF-8 turn into replacement
    // characters rather than failing.
    return QString::fromUtf8(decryptToByteArray(cipher));
}
