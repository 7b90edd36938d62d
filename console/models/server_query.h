#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// One request of a model that waits for its answer: the answer when the server says "success", else
// nothing, the reason logged ("Null http client", or "Error: " and the server's or the client's text).
std::optional<QJsonObject> QueryServer(const QString& page, const QString& action, const QJsonObject& data);
