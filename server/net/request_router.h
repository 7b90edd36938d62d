#pragma once

#include <sys/types.h>

#include <QJsonObject>
#include <QString>
#include <QtGlobal>
#include <chrono>
#include <optional>

#include "command_data.h"
#include "request_pool.h"
#include "request_reply.h"
#include "user_value.h"

class AuditStore;
class UserStore;
class LoginLockout;
class RequestDispatcher;
class SessionTable;

// What the server knows of one console connection.
struct connection_context_t {
    // The local account at the other end (the peer's uid), as its requests carry it.
    uid_t account = uid_t(-1);
    // The user who last logged in on this connection; requests act only for that user's session.
    qint64 loginUserId = -1;
    // The user of the last request that passed the session check (its end is audited as a logout).
    net_protocol::UserValue user;
    // Requests refused one after the other (a served request starts again from 0); the connection
    // closes a connection that keeps sending them.
    int refusedInARow = 0;
};

// Serves one decoded request of a connection: the login with its lock-out, the session check, the
// connection's own pages "logout" and "userinfo", and every other page through the dispatcher.
// Refused requests are audited through the dispatcher's RefusalAudit, and whatever else a request
// or the end of its connection audits through its RequestAudit, each at a bounded rate for each local
// account. Every answer is an envelope; nothing thrown below leaves it. A login's text is read and its
// password verified on a thread of the router's own, each local account's logins one after the other
// and kLoginInterval apart: that is all that paces logins, so that no local account's logins wait for
// another's, whatever product account they name. The pages' work is done on the dispatcher's threads;
// everything else, what the sessions, the lock-out and the connections hold above all, is judged and
// changed on the calling thread, the main thread, also for a request worked out elsewhere: just before
// its work starts and before its answer is handed over.
class RequestRouter {
  public:
    // Threads that verify passwords, and the time between two verifications for one local account.
    static constexpr int kLoginThreads = 4;
    static constexpr std::chrono::milliseconds kLoginInterval{250};

    // Users are found in `users`; audit rows go through `audit`.
    RequestRouter(UserStore& users, AuditStore& audit, RequestDispatcher& dispatcher, LoginLockout& lockout,
                  SessionTable& sessions);

    request_reply_t Serve(connection_context_t& connection, const net_protocol::CommandData& request);

    // Audits the end of a connection whose user had passed the session check and still has a session.
    void ConnectionClosed(const connection_context_t& connection);

  private:
    request_reply_t Route(connection_context_t& connection, const net_protocol::CommandData& request);
    // What a login's text holds, read off the loop, and the user it names when the password is right.
    struct login_attempt_t {
        bool wellFormed = false;
        QString login;
        QString pwd;
        net_protocol::UserValue user;
    };

    request_reply_t Login(connection_context_t& connection, const net_protocol::CommandData& request);
    // The credentials of a login's text: a JSON object with "user" and "pwd", both text.
    static login_attempt_t ReadCredentials(const QByteArray& data);
    // The refusal of a login by the lock-out, audited; nothing when it may go on. Judged for the account
    // when the login arrives, and again when its verification starts if it had to wait (the earlier
    // logins of its account then judged); for the login that its text names too, once that is read.
    std::optional<QJsonObject> AdmitLogin(uid_t account, const std::optional<QString>& login);
    // What a verified login comes to: the lock-out, the session, the connection's user and the audit.
    QJsonObject SettleLogin(connection_context_t& connection, uid_t account, const QString& login,
                            const net_protocol::UserValue& user);
    request_reply_t ServeSession(connection_context_t& connection, const net_protocol::CommandData& request);
    // "Permission denied" when the request's session is unknown, its user gone, or its user not the one
    // who logged in on this connection; otherwise nothing, and `user` is that user as stored now.
    std::optional<QJsonObject> Judge(const connection_context_t& connection,
                                     const net_protocol::CommandData& request, net_protocol::UserValue& user);
    // The user with these credentials, or the not-found record; a failed look-up finds nobody.
    net_protocol::UserValue FindUser(const QString& login, const QString& pwd);
    // "Permission denied", audited with `object` naming the session.
    QJsonObject RefuseSession(const net_protocol::CommandData& request, const QString& object);

    UserStore& users_;
    AuditStore& audit_;
    RequestDispatcher& dispatcher_;
    LoginLockout& lockout_;
    SessionTable& sessions_;
    // Declared last: its destruction waits for the verifications still running.
    RequestPool logins_;
};
