#include "server_call.h"

#include <QDebug>

#include "wrap_tcp_client.h"

namespace server_call {

namespace {

// Every model and object asks for the one client under this name and port; only the login makes it.
constexpr quint16 kClientPort = 25000;

}  // namespace

std::shared_ptr<WrapTcpClient> Client() {
    return WrapTcpClient::GetInstance(QString(), kClientPort);
}

QString Failure(const QJsonObject& answer, const QString& error) {
    if (!error.isEmpty()) return error;
    if (answer.value("success").toBool()) return QString();
    const QString text = answer.value("error").toString();
    return text.isEmpty() ? QString::fromLatin1(kUnreadableAnswer) : text;
}

server_answer_t Send(const QString& operation, const QString& page, const QString& action,
                     const QJsonObject& data) {
    server_answer_t result;
    const std::shared_ptr<WrapTcpClient> client = Client();
    if (!client) {
        qWarning().noquote() << operation + ": Null http client";
        result.error = QString::fromLatin1(kNoClient);
        return result;
    }
    QString error;
    result.answer = client->ExecuteQuery(page, action, data, error);
    result.error = Failure(result.answer, error);
    if (result.error.isEmpty()) {
        result.outcome = server_answer_t::Outcome::kDone;
        return result;
    }
    // A dropped connection takes the session with it: what follows could only be refused.
    const bool lost = result.answer.isEmpty() || !client->IsLoggedIn();
    result.outcome = lost ? server_answer_t::Outcome::kLost : server_answer_t::Outcome::kRefused;
    qWarning().noquote() << (lost ? operation + ": empty result: " : "Error: " + operation + ": ") +
                                result.error;
    return result;
}

}  // namespace server_call
