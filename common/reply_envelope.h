#pragma once

#include <QJsonObject>
#include <QString>

namespace net_protocol {

// The envelope of every answer on the local socket, the server's and the console's client's own
// failures alike: the payload's keys, "success", and "error" exactly when success is false. It logs
// nothing: each program says a refusal at the level it wants.
QJsonObject ReplyEnvelope(const QJsonObject& payload, bool success, const QString& error);

}  // namespace net_protocol
