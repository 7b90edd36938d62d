/*
 * Writes and reads the three-line remembered-credentials content. The login and the password are
 * each enciphered by a SimpleCrypt set up the same way every time and then written in Base64.
 * Because Base64 never contains '\n', splitting on '\n' gives the lines back.
 */
#include "remembered_credentials.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

#include "simple_crypt.h"

namespace remembered_credentials {

namespace {

// Every file is enciphered with this key; a different key would leave existing files reading as
// empty texts.
constexpr quint64 kKey = 0x3f7a1c9e52d8b04;

// Decode does not depend on these modes: deciphering follows the flags stored in each text's own
// header.
SimpleCrypt Cipher() {
    SimpleCrypt cipher(kKey);
    cipher.setCompressionMode(SimpleCrypt::CompressionAlways);
    cipher.setIntegrityProtectionMode(SimpleCrypt::ProtectionHash);
    return cipher;
}

// A missing line reads as empty, and one trailing '\r' is dropped, so files with "\r\n" endings
// read the same.
QByteArray Line(const QList<QByteArray>& lines, int index) {
    if (index >= lines.size()) return QByteArray();
    QByteArray line = lines.at(index);
    if (line.endsWith('\r')) line.chop(1);
    return line;
}

}  // namespace

std::optional<QByteArray> Encode(const credentials_t& credentials) {
    // An empty content is a valid answer, kept apart from the nullopt of a failed encipherment.
    if (credentials.login.isEmpty() || credentials.pwd.isEmpty()) return QByteArray();
    SimpleCrypt cipher = Cipher();
    const QByteArray login = cipher.encryptToByteArray(credentials.login.toUtf8());
    const QByteArray pwd = cipher.encryptToByteArray(credentials.pwd.toUtf8());
    if (login.isEmpty() || pwd.isEmpty()) return std::nullopt;
    return login.toBase64() + '\n' + pwd.toBase64() + '\n' + (credentials.flag ? "1" : "0") + '\n';
}

credentials_t Decode(const QByteArray& content) {
    // "a\nb\n1\n" splits into four parts, the last one empty; only the first three are read.
    const QList<QByteArray> lines = content.split('\n');
    SimpleCrypt cipher = Cipher();
    credentials_t credentials;
    // An empty or undecipherable line gives an empty byte array and therefore an empty login.
    credentials.login = cipher.decryptToString(QByteArray::fromBase64(Line(lines, 0)));
    credentials.pwd = cipher.decryptToString(QByteArray::fromBase64(Line(lines, 1)));
    // "1\r" becomes "1" and gives true; " 2 " gives true; "abc" reads as 0 and gives false.
    credentials.flag = Line(lines, 2).trimmed().toInt() != 0;
    return credentials;
}

QString ToJson(const credentials_t& credentials) {
    const QJsonObject object{
        {"login", credentials.login}, {"pwd", credentials.pwd}, {"flag", credentials.flag}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

}  // namespace remembered_credentials
