#pragma once

#include <QJsonObject>
#include <QString>

// What one request of a console operation came to. The answers of the server are examined in one place,
// so that no refusal goes unseen: its text is what the operation reports to the screen and the log.
struct server_answer_t {
    enum class Outcome {
        kDone,     // "success" true
        kRefused,  // "success" false: the server's (or the client's) text in `error`; the session holds
        kLost,     // no client, no exchange or the session gone: nothing further can be sent
    };
    Outcome outcome = Outcome::kLost;
    QJsonObject answer;
    QString error;

    bool Done() const { return outcome == Outcome::kDone; }
    bool Lost() const { return outcome == Outcome::kLost; }
};

namespace server_call {

// Sends one request through the console's one server client and examines the answer; a failure is logged
// once, naming `operation`.
server_answer_t Send(const QString& operation, const QString& page, const QString& action,
                     const QJsonObject& data);

// The text shown when there is no server client at all (nobody has logged in).
extern const char* const kNoClient;

}  // namespace server_call
