#include "server_call.h"

#include <QDebug>

#include "wrap_tcp_client.h"

namespace server_call {

namespace {

// Every model and object asks for the one client under this name and port; only the login makes it.
constexpr quint16 kClientPort = 25000;

}  // namespace

server_answer_t Send(const QString& operation, const QString& page, const QString& action,
                     const QJsonObject& data) {
    server_answer_t result;
    const std::shared_ptr<WrapTcpClient> client = WrapTcpClient::GetInstance(QString(), kClientPort);
    if (!client) {
        qWarning().noquote() << operation + ": Null http client";
        result.error = QString::fromLatin1(kNoClient);
        return result;
    }
    QString error;
    result.answer = client->ExecuteQuery(page, action, data, error);
    if (result.answer.value("success").toBool()) {
        result.outcome = server_answer_t::Outcome::kDone;
        return result;
    }
    if (error.isEmpty()) error = result.answer.value("error").toString();
    result.error = error.isEmpty() ? QString::fromLatin1(kUnreadableAnswer) : error;
    // A dropped connection takes the session with it: what follows could only be refused.
    const bool lost = result.answer.isEmpty() || !client->IsLoggedIn();
    result.outcome = lost ? server_answer_t::Outcome::kLost : server_answer_t::Outcome::kRefused;
    qWarning().noquote() << (lost ? operation + ": empty result: " : "Error: " + operation + ": ") +
                                result.error;
    return result;
}

}  // namespace server_call
