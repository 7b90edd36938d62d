#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <memory>

#include "console_tcp_client.h"

// The process-wide road to the server: owns the one connection, logs the user in, keeps the logged-in
// user's identity and carries every request of the console's models and objects. GUI thread only.
//
// The server keeps a session only on the connection where the user logged in. So when that connection
// ends, or a "Permission denied" turns out (through "userinfo", posted like any request and asked once
// for a run of refusals) to mean that the server no longer knows the session, the session and the
// identity are forgotten and sessionLost() is emitted once control is back in the event loop, never from
// inside a request. A request that is not answered in time fails alone: the session stays.
class WrapTcpClient : public QObject {
    Q_OBJECT
  public:
    // The instance; it is made by the first call with a non-empty `name` (then it connects, and
    // ClientNotifier announces it). Before that, a call with an empty name returns null and makes nothing.
    static std::shared_ptr<WrapTcpClient> GetInstance(const QString& name, quint16 port);

    // Empty on success, else the message to show. The previous session and identity are forgotten first.
    QString Login(const QString& login, const QString& pwd);
    // Ends the session on the server; the session and identity are forgotten first.
    void Logout();
    bool IsLoggedIn() const { return tcp_.HasSession(); }

    // Reads the logged-in user's id, login, name and role from the server; emits userInfoUpdated().
    void GetUserInfo();

    // The answer of the server (or of the client's own failure). Without a connection: an empty object,
    // and `error` says "No connection with server"; otherwise `error` is left untouched.
    QJsonObject ExecuteQuery(const QString& page, const QString& action, const QJsonObject& data,
                             QString& error);
    // The same without waiting, for the requests that may keep the server long: `done` gets the answer
    // and the error text from the event loop, unless `context` is gone by then (TcpClient::PostRequest).
    void PostQuery(const QString& page, const QString& action, const QJsonObject& data, QObject* context,
                   TcpClient::answer_handler_t done);

    int GetUserId() const { return userId_; }
    int GetRole() const { return role_; }
    QString GetName() const { return name_; }
    QString GetLogin() const { return login_; }

  public slots:
    void updateUserInfo();

  signals:
    void userInfoUpdated();
    // The server no longer knows this console's session: the user must log in again.
    void sessionLost();

  private slots:
    void onConnectionDropped();

  private:
    friend class ConsoleTestAccess;
    WrapTcpClient(const QString& name, quint16 port, const server_endpoint_t& endpoint);

    // Forgets the session and the identity; announces the loss when asked to.
    void ClearSession(bool announceLoss);
    void ClearIdentity();
    // After a "Permission denied": asks "userinfo", which every role may, whether the session still holds,
    // unless a question asked already tells.
    void ConfirmSession(const QString& page, const QJsonObject& answer);
    void LoseSession();
    // The user's id, login, name and role from an answer of "userinfo"; emits userInfoUpdated().
    void TakeIdentity(const QJsonObject& answer);

    static std::shared_ptr<WrapTcpClient> instance_;

    int userId_ = -1;
    int role_ = -1;
    QString name_;
    QString login_;
    // A "userinfo" is on its way to tell whether the session still holds.
    bool confirming_ = false;
    TcpClient tcp_;
};
