#include "users_page.h"

#include <QJsonArray>
#include <QList>

#include "json_values.h"
#include "role_table.h"
#include "server_log.h"
#include "server_register_audit_event.h"
#include "user_store.h"

namespace {

const QString kForbidden = QStringLiteral("Forbidden error");
const QString kInputError = QStringLiteral("Input data error");

bool IsAdministrator(const net_protocol::UserValue& user) {
    return user.role == role_table::kAdministrator;
}

bool HasAll(const QJsonObject& data, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        if (!data.contains(QLatin1String(key))) return false;
    }
    return true;
}

// One account as the console lists it; the password stays on the server.
QJsonObject AccountObject(const net_protocol::UserValue& account) {
    return {{"id", account.id},   {"login", account.login}, {"name", account.name},
            {"pwd", QString("")}, {"rid", account.role},    {"rdesc", account.roleDesc}};
}

void Register(AuditStore& audit, const net_protocol::UserValue& user, EventType event) {
    RegisterAuditEvent::RegEvent(audit, event, int(user.id), kSystemName, "");
}

}  // namespace

UsersPage::UsersPage(UserStore& users, AuditStore& audit) : users_(users), audit_(audit) {}

QJsonObject UsersPage::exec(const net_protocol::UserValue& user, const QString& action,
                            const QJsonObject& data) {
    if (action == QLatin1String("list")) return List(user);
    if (action == QLatin1String("add")) return Add(user, data);
    if (action == QLatin1String("edit")) return Edit(user, data);
    if (action == QLatin1String("del")) return Delete(user, data);
    if (action == QLatin1String("exist")) return Exist(user, data);
    return UnknownAction(action);
}

QJsonObject UsersPage::UnknownAction(const QString& action) const {
    return CreateResponse(QJsonObject(), false, "Action is wrong: " + action);
}

QJsonObject UsersPage::Refuse(const net_protocol::UserValue& user, EventType event, const QString& error) {
    Register(audit_, user, event);
    return CreateResponse(QJsonObject(), false, error);
}

QJsonObject UsersPage::List(const net_protocol::UserValue& user) {
    QJsonArray accounts;
    if (!IsAdministrator(user)) {
        accounts.append(AccountObject(user));
    } else {
        QList<net_protocol::UserValue> users;
        if (!users_.GetUsers(users))
            return Refuse(user, kEventUserListReadFailed, QStringLiteral("Internal error."));
        for (const net_protocol::UserValue& account : users) accounts.append(AccountObject(account));
    }
    Register(audit_, user, kEventUserListRead);
    return CreateResponse({{"users", accounts}}, true, QString());
}

QJsonObject UsersPage::Add(const net_protocol::UserValue& user, const QJsonObject& data) {
    if (!IsAdministrator(user)) return Refuse(user, kEventUserAddFailed, kForbidden);
    if (!HasAll(data, {"login", "name", "pwd", "role"}))
        return Refuse(user, kEventUserAddFailed, kInputError);
    // Blanks around a login are never meant: " admin" would be a second "admin" to the eye.
    const QString login = json_values::ToText(data.value("login")).trimmed();
    if (login.isEmpty()) return Refuse(user, kEventUserAddFailed, kInputError);
    const int role = net_protocol::GetRoleById(json_values::ToInt(data.value("role")));
    if (role == -1) return Refuse(user, kEventUserAddFailed, QStringLiteral("Role '%1' not exist").arg(role));
    // The data layer refuses a login that another account has (in any case), and an empty password.
    const int id = users_.AddUser(login, json_values::ToText(data.value("pwd")),
                                  json_values::ToText(data.value("name")), role);
    if (id < 0) return Refuse(user, kEventUserAddFailed, QStringLiteral("Failed create user"));
    Register(audit_, user, kEventUserAdded);
    return CreateResponse({{"user", id}}, true, QString());
}

QJsonObject UsersPage::Edit(const net_protocol::UserValue& user, const QJsonObject& data) {
    if (!data.contains(QLatin1String("id"))) return Refuse(user, kEventUserEditFailed, kInputError);
    const int id = json_values::ToInt(data.value("id"));
    // Absent keys are null texts and a negative role: the data layer keeps what is stored for them.
    const bool loginSent = data.contains(QLatin1String("login"));
    QString login = loginSent ? json_values::ToText(data.value("login")).trimmed() : QString();
    const int role = data.contains(QLatin1String("role"))
                         ? net_protocol::GetRoleById(json_values::ToInt(data.value("role")))
                         : -1;
    if (loginSent && login.isEmpty()) return Refuse(user, kEventUserEditFailed, kInputError);
    if (!IsAdministrator(user)) {
        // The console sends a non-administrator's own login and role unchanged; anything else is an
        // attempt to take another account's name or rights. Its own login stays as it is stored.
        const bool changesLogin = loginSent && login != user.login.trimmed();
        const bool changesRole = role != -1 && role != user.role;
        if (id != user.id || changesLogin || changesRole) {
            qCWarning(lcServerPages).noquote() << "User " + QString::number(user.id) +
                                                      " may edit only its own account, "
                                                      "without its login and role";
            return Refuse(user, kEventUserEditFailed, kForbidden);
        }
        login = QString();
    }
    // The data layer refuses an unknown id, a login that another account has and the demotion of the
    // last administrator; an empty password keeps the stored one.
    if (!users_.EditUser(
            id, login, json_values::ToText(data.value("pwd")),
            data.contains(QLatin1String("name")) ? json_values::ToText(data.value("name")) : QString(),
            IsAdministrator(user) ? role : -1)) {
        return Refuse(user, kEventUserEditFailed, QStringLiteral("Failed edit user"));
    }
    Register(audit_, user, kEventUserEdited);
    return CreateResponse(QJsonObject(), true, QString());
}

QJsonObject UsersPage::Delete(const net_protocol::UserValue& user, const QJsonObject& data) {
    if (!IsAdministrator(user)) return Refuse(user, kEventUserDeleteFailed, kForbidden);
    if (!data.contains(QLatin1String("id"))) return Refuse(user, kEventUserDeleteFailed, kInputError);
    // The data layer refuses the last administrator and an id that no account has.
    if (!users_.DeleteUser(json_values::ToInt(data.value("id")))) {
        return Refuse(user, kEventUserDeleteFailed, QStringLiteral("Failed delete user"));
    }
    Register(audit_, user, kEventUserDeleted);
    return CreateResponse(QJsonObject(), true, QString());
}

QJsonObject UsersPage::Exist(const net_protocol::UserValue& user, const QJsonObject& data) {
    bool exists = true;
    if (data.contains(QLatin1String("login"))) {
        const int id = data.contains(QLatin1String("id")) ? json_values::ToInt(data.value("id")) : -1;
        // As "add" and "edit" see it; a login that cannot be looked up counts as taken.
        if (!users_.IsLoginTaken(json_values::ToText(data.value("login")).trimmed(), id, exists))
            exists = true;
    }
    Register(audit_, user, kEventUserListRead);
    return CreateResponse({{"exist", exists}}, true, QString());
}
