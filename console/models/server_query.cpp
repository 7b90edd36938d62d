/*
 * Runs one blocking request through the shared client and keeps the answer only when the client
 * gave no error text and the answer's "success" is JSON true.
 */
#include "server_query.h"

#include <QDebug>

#include "wrap_tcp_client.h"

std::optional<QJsonObject> QueryServer(const QString& page, const QString& action, const QJsonObject& data) {
    const std::shared_ptr<WrapTcpClient> client = WrapTcpClient::GetInstance(QString(), 25000);
    if (!client) {
        qWarning() << "Null http client";
        return std::nullopt;
    }
    QString error;
    const QJsonObject answer = client->ExecuteQuery(page, action, data, error);
    // A client error wins over the server's "error" field. A "success" of "true" as a string, or
    // of 1, also counts as a failure.
    if (!error.isEmpty() || answer.value("success") != true) {
        qWarning().noquote() << "Error: " + (error.isEmpty() ? answer.value("error").toString() : error);
        return std::nullopt;
    }
    return answer;
}
