#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QObject;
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

// What an operation that sends several changes came to, gathered from their answers as they come.
struct changes_outcome_t {
    // "name: text" of each change refused.
    QStringList errors;
    // The connection or the session went: what was posted after it was not sent.
    bool lost = false;

    // Records the failure of the change `name` ("" for a step of the operation's own); after the loss
    // only the first failure tells why.
    void Failed(const QString& name, const server_answer_t& answer);
    QString Text() const { return errors.join('\n'); }
};

namespace server_call {

// The text shown when there is no server client at all (nobody has logged in yet).
inline constexpr const char kNoClient[] = "Not connected to server";
// What the log says then. The client speaks the local socket's frames, not HTTP: the words are older than
// it, and the logs' readers look for them as they stand.
inline constexpr const char kNoClientLog[] = "Null http client";
// The text shown when an answer lacks what the request asks for.
inline constexpr const char kUnreadableAnswer[] = "Unreadable answer of the server";

using answer_done_t = std::function<void(const server_answer_t& answer)>;

// The console's one server client, which only the login makes: null before the first login.
std::shared_ptr<WrapTcpClient> Client();

// Posts one request through the console's one server client and returns at once: `done` gets the
// examined answer from the event loop, in the order the requests were posted, unless `context` is gone by
// then. A failure is logged once, naming `operation`. Before the first login there is no client: then
// nothing is sent, and the outcome is kLost with the error kNoClient.
void Post(QObject* context, const QString& operation, const QString& page, const QString& action,
          const QJsonObject& data, answer_done_t done);

}  // namespace server_call
