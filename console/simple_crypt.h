#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>

// The SimpleCrypt cipher: a 64-bit key XOR-chained over a random first byte, an optional integrity
// prefix (a CRC-16 checksum or a SHA-1 hash) and the optionally compressed data, behind a version byte
// and a flag byte. It hides the remembered credentials from a casual look; it is no protection against
// anyone who has the program. Kept bit for bit, so that files written by earlier consoles still read.
class SimpleCrypt {
  public:
    enum CompressionMode { CompressionAuto = 0, CompressionAlways = 1, CompressionNever = 2 };
    enum IntegrityProtectionMode { ProtectionNone = 0, ProtectionChecksum = 1, ProtectionHash = 2 };
    enum Error { ErrorNoError = 0, ErrorNoKeySet = 1, ErrorUnknownVersion = 2, ErrorIntegrityFailed = 3 };
    enum CryptoFlag {
        CryptoFlagNone = 0,
        CryptoFlagCompression = 0x01,
        CryptoFlagChecksum = 0x02,
        CryptoFlagHash = 0x04
    };

    static constexpr char kVersion = 0x03;
    // A cipher text may come from a file that anybody could have written: what it unpacks to is bounded.
    static constexpr int kMaxPlainBytes = 1 << 16;

    SimpleCrypt() = default;
    explicit SimpleCrypt(quint64 key);

    void setKey(quint64 key);
    void setCompressionMode(CompressionMode mode) { compressionMode_ = mode; }
    void setIntegrityProtectionMode(IntegrityProtectionMode mode) { protectionMode_ = mode; }
    Error lastError() const { return lastError_; }

    // Empty (and lastError() set) without a key, or for a plain text longer than kMaxPlainBytes.
    QByteArray encryptToByteArray(const QByteArray& plain);
    // Empty, with lastError() set, for a cipher text that is not ours, damaged or too large unpacked.
    QByteArray decryptToByteArray(const QByteArray& cipher);
    // The deciphered bytes read as UTF-8.
    QString decryptToString(const QByteArray& cipher);

  private:
    quint64 key_ = 0;
    QVector<char> keyParts_;
    CompressionMode compressionMode_ = CompressionAuto;
    IntegrityProtectionMode protectionMode_ = ProtectionChecksum;
    Error lastError_ = ErrorNoError;
};
