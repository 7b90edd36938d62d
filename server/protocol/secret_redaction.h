#pragma once

#include <QJsonObject>
#include <QString>

namespace net_protocol {

// A copy of a request's data or of an answer fit for the log: the value of every "pwd" and
// "sessionId" key, at any depth, is replaced by "<hidden>".
QJsonObject RedactSecrets(const QJsonObject& object);

// The first 64 characters of a text that a client chose, for logs and audit rows, cut after a whole
// character and cleaned as audit texts are (audit_text::Clean).
QString Clipped(const QString& text);

}  // namespace net_protocol
