#include "request_router.h"

#include <QJsonDocument>
#include <exception>

#include "json_text.h"
#include "login_lockout.h"
#include "reply_envelope.h"
#include "request_audit.h"
#include "request_dispatcher.h"
#include "secret_redaction.h"
#include "server_limits.h"
#include "server_log.h"
#include "server_register_audit_event.h"
#include "session_table.h"
#include "sql_connection.h"
#include "user_store.h"

namespace {

const QString kLocked = QStringLiteral("Attempt login is locked to 3 minutes");
const QString kInternalError = QStringLiteral("Internal error");
// A login needs a few hundred bytes; a longer text, possible once the connection has logged in, is no
// credentials and is not read at all.
constexpr int kMaxLoginData = int(server_limits_t{}.maxFrameBeforeLogin);

QJsonObject Failure(const QString& error) {
    qCDebug(lcServerNet).noquote() << error;
    return net_protocol::ReplyEnvelope(QJsonObject(), false, error);
}

// One verification of a local account at a time, so that the lock-out has counted the failures of its
// earlier attempts before the next one is looked at, and a few in a second; all accounts but root's
// together leave one thread to root.
RequestPool::limits_t Logins() {
    RequestPool::limits_t limits;
    limits.threads = RequestRouter::kLoginThreads;
    limits.runningPerOwner = 1;
    limits.startInterval = RequestRouter::kLoginInterval;
    // As many as the account may hold connections: each waits for one login at most.
    limits.waitingPerOwner = server_limits_t{}.maxConnectionsPerUser;
    limits.threadsKeptForRoot = 1;
    limits.workDue = sql_connection_t::kReadLimit;
    return limits;
}

}  // namespace

RequestRouter::RequestRouter(UserStore& users, AuditStore& audit, RequestDispatcher& dispatcher,
                             LoginLockout& lockout, SessionTable& sessions)
    : users_(users),
      audit_(audit),
      dispatcher_(dispatcher),
      lockout_(lockout),
      sessions_(sessions),
      logins_(Logins()) {}

request_reply_t RequestRouter::Serve(connection_context_t& connection,
                                     const net_protocol::CommandData& request) {
    connection.account = request.PeerAccount();
    const RequestAudit::Scope audited(dispatcher_.Requests(), connection.account);
    // Whatever refused the request, the refusal went through the one RefusalAudit; an answer worked out
    // later counts by what refused it before the work started here.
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
    return Failure(kInternalError);
}

request_reply_t RequestRouter::Login(connection_context_t& connection,
                                     const net_protocol::CommandData& request) {
    const uid_t account = request.PeerAccount();
    // A locked account is refused before its text is read; the rest of the lock-out needs the login
    // named in the text, which is read on the verification's thread, and is judged once it is back.
    if (std::optional<QJsonObject> refusal = AdmitLogin(account, std::nullopt)) return *refusal;
    const auto attempt = std::make_shared<login_attempt_t>();

    RequestPool::job_t job;
    job.user = account;
    job.arrival = request.arrival;
    job.admit = [this, account] { return AdmitLogin(account, std::nullopt); };
    job.work = [this, data = request.data, attempt] {
        *attempt = ReadCredentials(data);
        if (attempt->wellFormed) attempt->user = FindUser(attempt->login, attempt->pwd);
        return QJsonObject();
    };
    job.settle = [this, &connection, account, attempt]() -> std::optional<QJsonObject> {
        if (std::optional<QJsonObject> refusal = AdmitLogin(account, attempt->login)) return refusal;
        return SettleLogin(connection, account, attempt->login, attempt->user);
    };
    // Built now, said only when a login is not done in time (RequestPool logs it then).
    job.overdue = net_protocol::ReplyEnvelope(QJsonObject(), false, kInternalError);
    return logins_.Submit(std::move(job));
}

RequestRouter::login_attempt_t RequestRouter::ReadCredentials(const QByteArray& data) {
    const QJsonDocument document = data.size() <= kMaxLoginData ? json_text::Parse(data) : QJsonDocument();
    const QJsonObject credentials = document.object();
    login_attempt_t attempt;
    attempt.wellFormed =
        document.isObject() && credentials.value("user").isString() && credentials.value("pwd").isString();
    if (!attempt.wellFormed) return attempt;
    attempt.login = credentials.value("user").toString();
    attempt.pwd = credentials.value("pwd").toString();
    return attempt;
}

std::optional<QJsonObject> RequestRouter::AdmitLogin(uid_t account, const std::optional<QString>& login) {
    const RequestAudit::Scope audited(dispatcher_.Requests(), account);
    // Lock rows name the account, and the login when the lock is that login's.
    const QString accountName = RefusalAudit::AccountName(account);
    const QString loginName = accountName + ": " + net_protocol::Clipped(login.value_or(QString()));
    const LoginLockout::admission_t admission = lockout_.Admit(account, login);
    if (admission.accountUnlocked)
        RegisterAuditEvent::RegEvent(audit_, kEventLoginUnlocked, kSystemUserId, kSystemName, accountName);
    if (admission.loginUnlocked)
        RegisterAuditEvent::RegEvent(audit_, kEventLoginUnlocked, kSystemUserId, kSystemName, loginName);
    if (!admission.refused) return std::nullopt;
    qCDebug(lcServerNet).noquote() << "Login refused during the lock-out: " +
                                          (login ? loginName : accountName);
    dispatcher_.Refusals().Record(account, kEventUserLoginFailed, kSystemUserId, "", kLocked);
    return Failure(kLocked);
}

QJsonObject RequestRouter::SettleLogin(connection_context_t& connection, uid_t account, const QString& login,
                                       const net_protocol::UserValue& user) {
    const RequestAudit::Scope audited(dispatcher_.Requests(), account);
    if (user.id != -1) {
        lockout_.RecordSuccess(account, login);
        connection.loginUserId = user.id;
        RegisterAuditEvent::RegEvent(audit_, kEventUserLoggedIn, int(user.id), user.login, "");
        return net_protocol::ReplyEnvelope({{"sessionId", sessions_.Open(user.id)}}, true, QString());
    }
    const QString accountName = RefusalAudit::AccountName(account);
    const QString loginName = accountName + ": " + net_protocol::Clipped(login);
    qCDebug(lcServerNet).noquote() << "Login failed: " + loginName;
    RegisterAuditEvent::RegEvent(audit_, kEventUserLoginFailed, kSystemUserId, net_protocol::Clipped(login),
                                 "");
    const LoginLockout::failure_t failure = lockout_.RecordFailure(account, login);
    if (failure.accountLocked)
        RegisterAuditEvent::RegEvent(audit_, kEventLoginLocked, kSystemUserId, kSystemName, accountName);
    if (failure.loginLocked)
        RegisterAuditEvent::RegEvent(audit_, kEventLoginLocked, kSystemUserId, kSystemName, loginName);
    return Failure(QStringLiteral("Проверьте входные данные"));
}

net_protocol::UserValue RequestRouter::FindUser(const QString& login, const QString& pwd) {
    try {
        return users_.GetUserInfo(login, pwd);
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

std::optional<QJsonObject> RequestRouter::Judge(const connection_context_t& connection,
                                                const net_protocol::CommandData& request,
                                                net_protocol::UserValue& user) {
    const qint64 userId = sessions_.UserOf(request.sessionId);
    if (userId == -1) {
        qCDebug(lcServerNet) << "Unknown session";
        return RefuseSession(request, net_protocol::Clipped(request.sessionId));
    }
    // Read again for every request, by id: a rename keeps the session, a new role counts at once
    // and a deleted user can do nothing more.
    user = users_.GetUserById(userId);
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
    return std::nullopt;
}

request_reply_t RequestRouter::ServeSession(connection_context_t& connection,
                                            const net_protocol::CommandData& request) {
    net_protocol::UserValue user;
    if (std::optional<QJsonObject> refusal = Judge(connection, request, user)) return *refusal;
    connection.user = user;

    const QString& page = request.pageName;
    if (page != QLatin1String("logout") && page != QLatin1String("userinfo")) {
        return dispatcher_.Serve(user, request, [this, &connection, request](net_protocol::UserValue& now) {
            return Judge(connection, request, now);
        });
    }
    if (std::optional<QJsonObject> refusal = dispatcher_.Refusal(user, request)) return *refusal;
    if (page == QLatin1String("logout")) {
        sessions_.Close(request.sessionId);
        RegisterAuditEvent::RegEvent(audit_, kEventUserLoggedOut, int(user.id), user.login, "");
        return net_protocol::ReplyEnvelope(QJsonObject(), true, QString());
    }
    return net_protocol::ReplyEnvelope(
        {{"uid", user.id}, {"login", user.login}, {"name", user.name}, {"role", user.role}}, true, QString());
}

void RequestRouter::ConnectionClosed(const connection_context_t& connection) {
    // A session that a "logout" ended has its row already: one row for each end.
    if (connection.user.id == -1 || !sessions_.IsOpen(connection.user.id)) return;
    const RequestAudit::Scope audited(dispatcher_.Requests(), connection.account);
    RegisterAuditEvent::RegEvent(audit_, kEventUserLoggedOut, int(connection.user.id), connection.user.login,
                                 "");
}
