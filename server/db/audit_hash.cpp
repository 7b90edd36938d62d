#include "audit_hash.h"

#include <QCryptographicHash>

namespace audit_hash {

QString RecordHash(int code, int userId, const QString& object, const QString& argument) {
    // Joined by hand rather than with arg(): arg() would replace a "%1" found inside the object.
    const QString text =
        QString::number(code) + ';' + QString::number(userId) + ';' + object + ';' + argument;
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

}  // namespace audit_hash
