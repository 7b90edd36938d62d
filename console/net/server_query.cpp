/*
 * Sends one blocking request through the shared client. It folds the client's transport error and
 * the server's "success" and "error" fields into a result_t, and logs each failure once under the
 * caller's operation name.
 */
#include "server_query.h"

#include <QDebug>

#include "wrap_tcp_client.h"

namespace server_query {

namespace {

const QString kWrongAnswer = QStringLiteral("Wrong response from server");

}  // namespace

result_t Run(const char* operation, const QString& page, const QString& action, const QJsonObject& data) {
    result_t result;
    const std::shared_ptr<WrapTcpClient> client = WrapTcpClient::GetInstance(QString(), 25000);
    if (!client) {
        qWarning().noquote() << QString::fromLatin1(operation) + ": Null tcp client";
        result.error = QString::fromLatin1(kNoClient);
        return result;
    }
    QString transportError;
    result.answer = client->ExecuteQuery(page, action, data, transportError);
    if (transportError.isEmpty() && result.answer.value("success") == true) {
        result.ok = true;
        return result;
    }
    result.error = !transportError.isEmpty() ? transportError : result.answer.value("error").toString();
    // When neither the client nor the server gave a text, kWrongAnswer is used, so error is never
    // empty once ok is false.
    if (result.error.isEmpty()) result.error = kWrongAnswer;
    qWarning().noquote() << QString::fromLatin1(operation) + ": Error: " + result.error;
    return result;
}

}  // namespace server_query
