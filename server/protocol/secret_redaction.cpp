/*
 * Makes log-ready copies of JSON, going through nested objects and arrays and hiding the values of
 * secret keys, and clips client-chosen texts for logs.
 */
#include "secret_redaction.h"

#include <QJsonArray>
#include <QJsonValue>

#include "audit_text.h"

namespace net_protocol {

namespace {

constexpr int kClippedLength = 64;

// Declared ahead because Redact, RedactArray and RedactSecrets call one another for nested values.
QJsonValue Redact(const QJsonValue& value);

QJsonArray RedactArray(const QJsonArray& array) {
    QJsonArray copy;
    for (const QJsonValue& item : array) copy.append(Redact(item));
    return copy;
}

QJsonValue Redact(const QJsonValue& value) {
    if (value.isObject()) return RedactSecrets(value.toObject());
    if (value.isArray()) return RedactArray(value.toArray());
    return value;
}

}  // namespace

QJsonObject RedactSecrets(const QJsonObject& object) {
    QJsonObject copy;
    for (auto it = object.begin(); it != object.end(); ++it) {
        // The match is exact and case-sensitive, so a key such as "Pwd" is copied unchanged.
        const bool secret = it.key() == QLatin1String("pwd") || it.key() == QLatin1String("sessionId");
        copy.insert(it.key(), secret ? QJsonValue(QStringLiteral("<hidden>")) : Redact(it.value()));
    }
    return copy;
}

QString Clipped(const QString& text) {
    return QString::fromStdString(audit_text::Clean(text.toUtf8().toStdString(), kClippedLength));
}

}  // namespace net_protocol
