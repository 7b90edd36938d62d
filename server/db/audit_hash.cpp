/*
 * Computes an audit row's hash and the stored form of a text, each by handing UTF-8 to audit_text
 * and turning the result back into a QString.
 */
#include "audit_hash.h"

#include <QCryptographicHash>

#include "audit_text.h"

namespace audit_hash {

QString RecordHash(int code, int userId, const QString& object, const QString& argument) {
    const std::string text =
        audit_text::HashText(code, userId, object.toUtf8().toStdString(), argument.toUtf8().toStdString());
    // Hex digits are ASCII, so Latin-1 reads them exactly.
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5).toHex().toUpper());
}

QString StoredText(const QString& text) {
    return QString::fromStdString(audit_text::Clean(text.toUtf8().toStdString()));
}

}  // namespace audit_hash
