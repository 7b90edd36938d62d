#include "server_call.h"

#include <QObject>
#include <QPointer>

#include "console_log.h"
#include "wrap_tcp_client.h"

void changes_outcome_t::Failed(const QString& name, const server_answer_t& answer) {
    if (lost) return;
    errors << (name.isEmpty() ? answer.error : name + ": " + answer.error);
    lost = answer.Lost();
}

namespace server_call {

namespace {

// Every model and object asks for the one client under this name and port; only the login makes it.
constexpr quint16 kClientPort = 25000;

// The text of a request's failure, from the client's own `error` and the server's answer: empty when the
// server did what was asked.
QString Failure(const QJsonObject& answer, const QString& error) {
    if (!error.isEmpty()) return error;
    if (answer.value("success").toBool()) return QString();
    const QString text = answer.value("error").toString();
    return text.isEmpty() ? QString::fromLatin1(kUnreadableAnswer) : text;
}

server_answer_t Examine(const QString& operation, const QJsonObject& answer, const QString& error,
                        bool loggedIn) {
    server_answer_t result;
    result.answer = answer;
    result.error = Failure(answer, error);
    if (result.error.isEmpty()) {
        result.outcome = server_answer_t::Outcome::kDone;
        return result;
    }
    // A dropped connection takes the session with it: what follows could only be refused.
    const bool lost = answer.isEmpty() || !loggedIn;
    result.outcome = lost ? server_answer_t::Outcome::kLost : server_answer_t::Outcome::kRefused;
    qCWarning(lcConsoleNet).noquote()
        << (lost ? operation + ": empty result: " : "Error: " + operation + ": ") + result.error;
    return result;
}

}  // namespace

std::shared_ptr<WrapTcpClient> Client() {
    return WrapTcpClient::GetInstance(QString(), kClientPort);
}

void Post(QObject* context, const QString& operation, const QString& page, const QString& action,
          const QJsonObject& data, answer_done_t done) {
    const std::shared_ptr<WrapTcpClient> client = Client();
    if (!client) {
        qCWarning(lcConsoleNet).noquote() << operation + ": " + kNoClientLog;
        // From the event loop too, as every answer comes.
        QMetaObject::invokeMethod(
            context,
            [done = std::move(done)] {
                server_answer_t result;
                result.error = QString::fromLatin1(kNoClient);
                done(result);
            },
            Qt::QueuedConnection);
        return;
    }
    client->PostQuery(page, action, data, context,
                      [operation, client = std::weak_ptr<WrapTcpClient>(client), done = std::move(done)](
                          const QJsonObject& answer, const QString& error) {
                          const std::shared_ptr<WrapTcpClient> held = client.lock();
                          done(Examine(operation, answer, error, held && held->IsLoggedIn()));
                      });
}

}  // namespace server_call
