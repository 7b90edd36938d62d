#pragma once

#include <QJsonObject>
#include <QString>
#include <memory>

class WrapTcpClient;

// What one request of a console object or model came to. The answers of the server are examined in one
// place, so that no refusal goes unseen: its text is what the operation reports to the screen and the log.
struct server_answer_t {
    enum class Outcome {
        kDone,     // "success" true
        kRefused,  // "success" false: the server's (or the client's) text in `error`; the session holds
        kLost,     // no client, no exchange or the session gone: nothing further can be sent
    };
    Outcome outcome = Outcome::kLost;
    QJsonObject answer;
    QString error;  // empty when done

    bool Done() const { return outcome == Outcome::kDone; }
    bool Lost() const { return outcome == Outcome::kLost; }
};

namespace server_call {

// The text shown when there is no server client at all (nobody has logged in yet).
inline constexpr const char kNoClient[] = "Not connected to server";
// The text shown when an answer lacks what the request asks for.
inline constexpr const char kUnreadableAnswer[] = "Unreadable answer of the server";

// The console's one server client, which only the login makes: null before the first login.
std::shared_ptr<WrapTcpClient> Client();

// The text of a request's failure, from the client's own `error` and the server's answer: empty when the
// server did what was asked.
QString Failure(const QJsonObject& answer, const QString& error);

// Sends one request through the console's one server client and examines the answer; a failure is logged
// once, naming `operation`. Before the first login there is no client: then nothing is sent, the outcome
// is kLost and the error kNoClient.
server_answer_t Send(const QString& operation, const QString& page, const QString& action,
                     const QJsonObject& data);

}  // namespace server_call
