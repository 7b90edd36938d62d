#pragma once

#include <QJsonObject>
#include <QString>

// One request of a console object to the server through the one client, with what a screen needs to
// show when it fails.
namespace server_query {

struct result_t {
    bool ok = false;  // the server answered "success": true
    QJsonObject answer;
    QString error;  // empty when ok: the server's refusal text, or the client's own failure
};

inline constexpr const char* kNoClient = "Not connected to server";

// `operation` names the caller in the log line of a failure. Before the first login there is no
// client: then nothing is sent and the error is kNoClient.
result_t Run(const char* operation, const QString& page, const QString& action, const QJsonObject& data);

}  // namespace server_query
