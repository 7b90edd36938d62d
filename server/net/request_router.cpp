#include "request_router.h"

#include <QJsonDocument>
#include <exception>

#include "db_connection.h"
#include "json_text.h"
#include "login_lockout.h"
#include "reply_envelope.h"
#include "request_audit.h"
#include "request_dispatcher.h"
#include "secret_redaction.h"
#include "server_log.h"
#include "server_register_audit_event.h"
#include "session_table.h"

namespace {

const QString kLocked = QStringLiteral("Attempt login is locked to 3 minutes");

QJsonObject Failure(const QString& error) {
    qCDebug(lcServerNet).noquote() << error;
    return net_protocol::ReplyEnvelope(QJsonObject(), false, error);
}

}  // namespace

RequestRouter::RequestRouter(DbConnection& db, RequestDispatcher& dispatcher, LoginLockout& lockout,
                             SessionTable& sessions)
    : db_(db), dispatcher_(dispatcher), lockout_(lockout), sessions_(sessions) {}

request_reply_t RequestRouter::Serve(connection_context_t& connection,
                                     const net_protocol::CommandData& request) {
    connection.account = request.PeerAccount();
    const RequestAudit::Scope audited(dispatcher_.Requests(), connection.account);
    // Whatever refused the request, the refusal went through the one RefusalAudit; an answer worked out
    // later is never a refusal.
    const quint64 refusedBefore = dispatcher_.Refusals().Total();
    request_reply_t reply = Route(connection, request);
    connection.refusedInARow =
        dispatcher_.Refusals().Total() == refusedBefore ? 0 : connection.refusedInARow + 1;
    return reply;
}

request_reply_t RequestRouter::Route(connection_context_t& connection,
                                     const net_protocol::CommandData& request) {
    try {
        if (request.pageName.isEmpty()) return Failure(QStringLiteral("Wrong size of page name"));
        if (request.pageName == QLatin1String("login")) return Login(connection, request);
        return ServeSession(connection, request);
    } catch (const std::exception& e) {
        qCWarning(lcServerNet).noquote() << "Exception: " + QString::fromLocal8Bit(e.what());
    } catch (...) {
        qCWarning(lcServerNet) << "Undefined exception";
    }
    return Failure(QStringLiteral("Internal error"));
}

QJsonObject RequestRouter::Login(connection_context_t& connection, const net_protocol::CommandData& request) {
    const QJsonDocument document = json_text::Parse(request.data);
    const QJsonObject credentials = document.object();
    const bool wellFormed =
        document.isObject() && credentials.value("user").isString() && credentials.value("pwd").isString();
    const QString login = wellFormed ? credentials.value("user").toString() : QString();
    const uid_t account = request.PeerAccount();
    // Lock rows name the account, and the login when the lock is that login's.
    const QString accountName = RefusalAudit::AccountName(account);
    const QString loginName = accountName + ": " + net_protocol::Clipped(login);

    const LoginLockout::admission_t admission = lockout_.Admit(account, login);
    if (admission.accountUnlocked)
        RegisterAuditEvent::RegEvent(db_, kEventLoginUnlocked, kSystemUserId, kSystemName, accountName);
    if (admission.loginUnlocked)
        RegisterAuditEvent::RegEvent(db_, kEventLoginUnlocked, kSystemUserId, kSystemName, loginName);
    if (admission.refused) {
        qCDebug(lcServerNet).noquote() << "Login refused during the lock-out: " + loginName;
        dispatcher_.Refusals().Record(account, kEventUserLoginFailed, kSystemUserId, "", kLocked);
        return Failure(kLocked);
    }

    const net_protocol::UserValue user =
        wellFormed ? FindUser(login, credentials.value("pwd").toString()) : net_protocol::UserValue();
    if (user.id != -1) {
        lockout_.RecordSuccess(account, login);
        connection.loginUserId = user.id;
        RegisterAuditEvent::RegEvent(db_, kEventUserLoggedIn, int(user.id), user.login, "");
        return net_protocol::ReplyEnvelope({{"sessionId", sessions_.Open(user.id)}}, true, QString());
    }

    qCDebug(lcServerNet).noquote() << "Login failed: " + loginName;
    RegisterAuditEvent::RegEvent(db_, kEventUserLoginFailed, kSystemUserId, net_protocol::Clipped(login), "");
    const LoginLockout::failure_t failure = lockout_.RecordFailure(account, login);
    if (failure.accountLocked)
        RegisterAuditEvent::RegEvent(db_, kEventLoginLocked, kSystemUserId, kSystemName, accountName);
    if (failure.loginLocked)
        RegisterAuditEvent::RegEvent(db_, kEventLoginLocked, kSystemUserId, kSystemName, loginName);
    return Failure(QStringLiteral("Проверьте входные данные"));
}

net_protocol::UserValue RequestRouter::FindUser(const QString& login, const QString& pwd) {
    try {
        return db_.GetUserInfo(login, pwd);
    } catch (const std::exception& e) {
        qCWarning(lcServerNet).noquote() << "Exception: " + QString::fromLocal8Bit(e.what());
    }
    return net_protocol::UserValue();
}

QJsonObject RequestRouter::RefuseSession(const net_protocol::CommandData& request, const QString& object) {
    dispatcher_.Refusals().Record(request.PeerAccount(), kEventUserLoginFailed, kSystemUserId, object,
                                  "Permission denied");
    return Failure(QStringLiteral("Permission denied"));
}

request_reply_t RequestRouter::ServeSession(connection_context_t& connection,
                                            const net_protocol::CommandData& request) {
    const qint64 userId = sessions_.UserOf(request.sessionId);
    if (userId == -1) {
        qCDebug(lcServerNet) << "Unknown session";
        return RefuseSession(request, net_protocol::Clipped(request.sessionId));
    }
    // Read again for every request, by id: a rename keeps the session, a new role counts at once
    // and a deleted user can do nothing more.
    const net_protocol::UserValue user = db_.GetUserById(userId);
    if (user.id == -1) {
        qCDebug(lcServerNet) << "The user of the session is gone:" << userId;
        return RefuseSession(request, QString::number(userId));
    }
    // A session acts only on the connection where its user logged in. It is valid, so its id stays
    // out of the journal: the user's login names it there.
    if (userId != connection.loginUserId) {
        qCDebug(lcServerNet) << "Session of user" << userId
                             << "used on a connection where that user did not log in";
        return RefuseSession(request, user.login);
    }
    connection.user = user;

    const QString& page = request.pageName;
    if (page != QLatin1String("logout") && page != QLatin1String("userinfo"))
        return dispatcher_.Serve(user, request);
    if (std::optional<QJsonObject> refusal = dispatcher_.Refusal(user, request)) return *refusal;
    if (page == QLatin1String("logout")) {
        sessions_.Close(request.sessionId);
        RegisterAuditEvent::RegEvent(db_, kEventUserLoggedOut, int(user.id), user.login, "");
        return net_protocol::ReplyEnvelope(QJsonObject(), true, QString());
    }
    return net_protocol::ReplyEnvelope(
        {{"uid", user.id}, {"login", user.login}, {"name", user.name}, {"role", user.role}}, true, QString());
}

void RequestRouter::ConnectionClosed(const connection_context_t& connection) {
    // A session that a "logout" ended has its row already: one row for each end.
    if (connection.user.id == -1 || !sessions_.IsOpen(connection.user.id)) return;
    const RequestAudit::Scope audited(dispatcher_.Requests(), connection.account);
    RegisterAuditEvent::RegEvent(db_, kEventUserLoggedOut, int(connection.user.id), connection.user.login,
                                 "");
}
