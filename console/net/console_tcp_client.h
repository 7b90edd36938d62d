#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QLocalSocket>
#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <optional>

#include "server_endpoint.h"

class QTimer;
template <typename T>
class QFutureWatcher;

// The console's one connection to the management server: finds the server's socket through the
// socket-path file, checks that the server is who it must be, and frames requests and reads their
// answers. Every local failure comes back in the shape of a server refusal. GUI thread only. (The
// server's class of this name is one console's connection on the server's side.)
//
// The server answers the requests of one connection one after another, in the order they came, and
// some take it half a minute. So a request is posted: it goes out in turn and its answer is read as it
// comes, while the window goes on. A request whose answer does not come within the wait is reported as
// failed, but the connection stays: its answer, when it comes, is read and dropped, so that it is never
// taken for a later request's. Only a connection that ends (or a stream that cannot be read any further)
// is dropped. The login still waits for its answer; it reads the answers ahead of its own first and hands
// them on. A posted request's answer is parsed off the GUI thread (the audit journal's 10,000 rows are
// 5 MB of text, a tenth of a second's parse), and the answers and failures reach their requests in the
// order the requests were posted.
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

    // Empty on success (the session is then held), else the message to show. Waits for the answer.
    QString Login(const QString& login, const QString& pwd);
    // Sends the logout of the held session without waiting for its answer; the session is forgotten
    // whatever the answer.
    void Logout();
    bool HasSession() const { return !sessionId_.isEmpty(); }
    void ForgetSession() { sessionId_.clear(); }

    // The server's answer, or a local failure envelope; waits for it.
    QJsonObject ExecuteRequest(const QString& page, const QString& action, const QJsonObject& data);

    // What a posted request's answer is handed to: the server's answer or a failure envelope, with
    // `error` empty; or an empty answer and `error` set when it has none: no connection could be made,
    // or the session it was posted in has ended (sent or not, its answer is nobody's then).
    using answer_handler_t = std::function<void(const QJsonObject& answer, const QString& error)>;
    // Sends the request with the session held now, after the requests posted before it, and returns at
    // once; `done` is called from the event loop, once.
    void PostRequest(const QString& page, const QString& action, const QJsonObject& data,
                     answer_handler_t done);

    // `object` with "success" set to `success` and, when false, "error" set to `error` (then logged).
    static QJsonObject CreateResponse(const QJsonObject& object, bool success, const QString& error);

  signals:
    // The connection ended: closed by the server, or dropped after an answer that could not be read.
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
    // A request that went out and whose answer is still to be read.
    struct awaited_t {
        QString session;
        // The posted request's; empty once nobody waits for the answer any longer.
        answer_handler_t done;
        // The answer goes to the request that waits for it on the stack.
        bool blocking = false;
        // Given up after its wait: the answer is dropped with a word in the log.
        bool late = false;
    };
    // What a posted request is handed: a failure, or an answer that came whole in the request's session,
    // parsed off the GUI thread.
    struct handing_t {
        answer_handler_t done;
        QJsonObject answer;
        QString error;
        // Set while the answer is parsed (a child of this client); its result is then the answer.
        QFutureWatcher<QJsonObject>* parsing = nullptr;
    };

    QJsonObject Exchange(const QString& session, const QString& page, const QString& action,
                         const QJsonObject& data);
    // Writes one request frame; a failure envelope when it could not be written. The caller holds the
    // socket's signals off meanwhile and awaits the answer once it is written.
    std::optional<QJsonObject> Send(const QString& session, const QString& page, const QString& action,
                                    const QJsonObject& data);
    // Reads until the answer of the blocking request comes, handing on those ahead of it.
    QJsonObject ReadOwnAnswer();
    // Hands on every answer that the socket holds whole, in turn; stops at the blocking request's, which
    // it returns.
    std::optional<QJsonObject> TakeAnswers();
    // The next answer's text when the socket holds all of it; nothing, and `broken` set, when what it
    // holds cannot be one.
    std::optional<QByteArray> TakeAnswer(QString& broken);
    // Ends the connection and throws away what it still holds; every request still awaited fails with
    // `error`, which is returned as a failure envelope.
    QJsonObject Drop(const QString& error);
    void Disconnected();

    // Sends the first posted request when no posted one is awaited.
    void SendPosted();
    bool PostedAwaited() const;
    void RestartAnswerTimer();
    // Calls `done` from the event loop with the answer parsed from `text`, or with kSessionEnded when the
    // session it went out in is over.
    void Hand(awaited_t&& awaited, const QByteArray& text);
    // The same with a failure of the client's own.
    void Hand(awaited_t&& awaited, const QJsonObject& failure);
    // Whether `awaited` still has somebody to hand its answer to; then the wait for it ends.
    bool Wanted(const awaited_t& awaited);
    void Deliver(answer_handler_t done, const QJsonObject& answer, const QString& error);
    // Calls `done` of each request at the front of handing_ whose answer is ready, in turn.
    void HandOn();

    const QString host_;
    const quint16 port_;
    const server_endpoint_t endpoint_;
    QLocalSocket* socket_;
    bool connected_ = false;
    QString sessionId_;

    std::deque<posted_t> posted_;
    // In the order the requests went out, which is the order of their answers.
    std::deque<awaited_t> awaited_;
    // In the order the posted requests are to be answered.
    std::deque<handing_t> handing_;
    // The wait of the posted request that is awaited.
    QTimer* answerTimer_;
    // While a request waits on the stack for its answer, the socket's signals must not read it elsewhere.
    bool waiting_ = false;
};
