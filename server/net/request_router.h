#pragma once

#include <sys/types.h>

#include <QJsonObject>
#include <QString>
#include <QtGlobal>

#include "command_data.h"
#include "request_reply.h"
#include "user_value.h"

class DbConnection;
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
// account. Every answer is an envelope; nothing thrown below leaves it. Everything but the actions
// that take long, which the dispatcher works out on threads of its own, runs on the calling thread,
// the main thread.
class RequestRouter {
  public:
    RequestRouter(DbConnection& db, RequestDispatcher& dispatcher, LoginLockout& lockout,
                  SessionTable& sessions);

    request_reply_t Serve(connection_context_t& connection, const net_protocol::CommandData& request);

    // Audits the end of a connection whose user had passed the session check and still has a session.
    void ConnectionClosed(const connection_context_t& connection);

  private:
    request_reply_t Route(connection_context_t& connection, const net_protocol::CommandData& request);
    QJsonObject Login(connection_context_t& connection, const net_protocol::CommandData& request);
    request_reply_t ServeSession(connection_context_t& connection, const net_protocol::CommandData& request);
    // The user with these credentials, or the not-found record; a failed look-up finds nobody.
    net_protocol::UserValue FindUser(const QString& login, const QString& pwd);
    // "Permission denied", audited with `object` naming the session.
    QJsonObject RefuseSession(const net_protocol::CommandData& request, const QString& object);

    DbConnection& db_;
    RequestDispatcher& dispatcher_;
    LoginLockout& lockout_;
    SessionTable& sessions_;
};
