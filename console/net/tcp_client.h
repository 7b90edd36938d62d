#pragma once

#include <QJsonObject>
#include <QLocalSocket>
#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <optional>

#include "server_endpoint.h"

class QTimer;

// The console's one connection to the management server: finds the server's socket through the
// socket-path file, checks that the server is who it must be, frames one request and blocks until its
// one answer is read. Every local failure comes back in the shape of a server refusal. A read that
// fails or times out drops the connection with whatever it still holds, so that a late answer can
// never be taken for the answer to a later request. GUI thread only.
//
// A request that may keep the server busy for long (the server serves one request at a time, some for
// half a minute) can be posted instead: it goes out in turn and its answer is read as it comes, while
// the window goes on. A request that blocks meanwhile first reads the answer in flight, so answers
// never leave their order.
class TcpClient : public QObject {
    Q_OBJECT
  public:
    // Answers longer than this are refused (the server cuts off a client with 32 MiB unread).
    static constexpr qint64 kMaxAnswerLength = qint64(64) << 20;

    // `host` and `port` only name the server in the log; the socket is found through the path file.
    TcpClient(const QString& host, quint16 port, QObject* parent = nullptr);

    // Connects when the server passes every check; success shows only through IsConnected().
    void ConnectToServer();
    bool IsConnected() const { return connected_; }
    // Takes in what happened while the client was idle (a closed connection, or bytes that no request
    // asked for, which drop it), then connects when not connected. Whether a connection is up.
    bool EnsureConnected();

    // Empty on success (the session is then held), else the message to show.
    QString Login(const QString& login, const QString& pwd);
    // Sends the logout of the held session; the session is forgotten whatever the answer.
    void Logout();
    bool HasSession() const { return !sessionId_.isEmpty(); }
    void ForgetSession() { sessionId_.clear(); }

    // The server's answer, or a local failure envelope.
    QJsonObject ExecuteRequest(const QString& page, const QString& action, const QJsonObject& data);

    // What a posted request's answer is handed to: the server's answer or a failure envelope, with
    // `error` empty; or an empty answer and `error` set when it has none: no connection could be made,
    // or the session it was posted in has ended (sent or not, its answer is nobody's then).
    using answer_handler_t = std::function<void(const QJsonObject& answer, const QString& error)>;
    // Sends the request with the session held now, after the requests posted before it, and returns at
    // once; `done` is called from the event loop, once. No answer within the wait drops the connection.
    void PostRequest(const QString& page, const QString& action, const QJsonObject& data,
                     answer_handler_t done);

    // `object` with "success" set to `success` and, when false, "error" set to `error` (then logged).
    static QJsonObject CreateResponse(const QJsonObject& object, bool success, const QString& error);

  signals:
    // The connection ended: closed by the server or dropped after a failed exchange.
    void connectionDropped();

  private slots:
    void onSockDisconnected();
    void onSockDisplayError(QLocalSocket::LocalSocketError error);
    void onReadyRead();
    void onAnswerTimeout();

  private:
    friend class ConsoleTestAccess;
    friend class WrapTcpClient;
    TcpClient(const QString& host, quint16 port, const server_endpoint_t& endpoint, QObject* parent);

    struct posted_t {
        QString session;
        QString page;
        QString action;
        QJsonObject data;
        answer_handler_t done;
    };

    QJsonObject Exchange(const QString& session, const QString& page, const QString& action,
                         const QJsonObject& data);
    // Writes one request frame; a failure envelope when it could not be written.
    std::optional<QJsonObject> Send(const QString& session, const QString& page, const QString& action,
                                    const QJsonObject& data);
    QJsonObject ReadResponse();
    // The answer when the socket holds all of it; a failure envelope when what it holds cannot be one.
    std::optional<QJsonObject> TakeAnswer();
    // Ends the connection and throws away what it still holds; returns the failure `error`.
    QJsonObject Drop(const QString& error);
    void Disconnected();

    // Sends the first posted request when none is in flight.
    void SendPosted();
    // Blocks until the answer in flight, if any, is read and handed on.
    void SettleInFlight();
    // Hands the answer to the request in flight, if any, and lets the next posted one go.
    void AnswerInFlight(const QJsonObject& answer);
    // Calls `done` from the event loop.
    void Deliver(answer_handler_t done, const QJsonObject& answer, const QString& error);

    const QString host_;
    const quint16 port_;
    const server_endpoint_t endpoint_;
    QLocalSocket* socket_;
    bool connected_ = false;
    QString sessionId_;

    std::deque<posted_t> posted_;
    std::optional<posted_t> inFlight_;
    QTimer* answerTimer_;
    // While a request waits here for its answer, the socket's signals must not read it elsewhere.
    bool waiting_ = false;
};
