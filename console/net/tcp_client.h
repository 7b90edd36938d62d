#pragma once

#include <QJsonObject>
#include <QLocalSocket>
#include <QObject>
#include <QString>

#include "server_endpoint.h"

// The console's one connection to the management server: finds the server's socket through the
// socket-path file, checks that the server is who it must be, frames one request and blocks until its
// one answer is read. Every local failure comes back in the shape of a server refusal. A read that
// fails or times out drops the connection with whatever it still holds, so that a late answer can
// never be taken for the answer to a later request. GUI thread only.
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

    // `object` with "success" set to `success` and, when false, "error" set to `error` (then logged).
    static QJsonObject CreateResponse(const QJsonObject& object, bool success, const QString& error);

  signals:
    // The connection ended: closed by the server or dropped after a failed exchange.
    void connectionDropped();

  private slots:
    void onSockDisconnected();
    void onSockDisplayError(QLocalSocket::LocalSocketError error);

  private:
    friend class ConsoleTestAccess;
    friend class WrapTcpClient;
    TcpClient(const QString& host, quint16 port, const server_endpoint_t& endpoint, QObject* parent);

    QJsonObject Exchange(const QString& session, const QString& page, const QString& action,
                         const QJsonObject& data);
    QJsonObject ReadResponse();
    // Waits until `count` bytes can be read; false after a wait without data or a closed connection.
    bool WaitForBytes(qint64 count);
    // Ends the connection and throws away what it still holds; returns the failure `error`.
    QJsonObject Drop(const QString& error);
    void Disconnected();

    const QString host_;
    const quint16 port_;
    const server_endpoint_t endpoint_;
    QLocalSocket* socket_;
    bool connected_ = false;
    QString sessionId_;
};
