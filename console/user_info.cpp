/*
 * Presents the logged-in user to the screens by reading each value afresh from the current server
 * client, falling back to "Undefined" or 0 when there is none. The constructor subscribes to
 * client creation so that followClient hooks each new client's userInfoUpdated and sessionLost
 * signals; every update refreshes the cached name_ and re-emits userInfoUpdated. The login check
 * goes through PendingRequests, whose busy state is passed on as busyChanged. The permission
 * checks and RoleText both work from the role numbers 1, 2 and 4.
 */
#include "user_info.h"

#include <QJsonObject>

#include "client_notifier.h"
#include "console_log.h"
#include "pending_requests.h"
#include "server_call.h"
#include "wrap_tcp_client.h"

namespace {

const QString kUndefined = QStringLiteral("Undefined");
// These are the role numbers the client reports; RoleText and mayEditAccount treat every other
// value as no role.
constexpr int kAdministrator = 1;
constexpr int kUser = 2;
constexpr int kAuditor = 4;

QString RoleText(int role) {
    switch (role) {
        case 1:
            return QStringLiteral("Администратор");
        case 2:
            return QStringLiteral("Пользователь");
        case 4:
            return QStringLiteral("Аудитор");
        default:
            return QString();
    }
}

}  // namespace

UserInfo::UserInfo(QObject* parent) : QObject(parent), requests_(new PendingRequests(this)) {
    connect(requests_, &PendingRequests::busyChanged, this, &UserInfo::busyChanged);
    connect(ClientNotifier::GetInstance(), &ClientNotifier::clientCreated, this, &UserInfo::followClient);
    // Before the first login there is no client yet, which is no fault: it is followed once the login makes
    // it.
    if (server_call::Client()) followClient();
    // This is read here as well because followClient only runs when a client exists; without one,
    // name_ becomes "Undefined".
    name_ = userName();
}

void UserInfo::followClient() {
    const std::shared_ptr<WrapTcpClient> client = server_call::Client();
    if (!client) return;
    // UniqueConnection keeps a repeated clientCreated for the same client from connecting the
    // slots twice.
    connect(client.get(), &WrapTcpClient::userInfoUpdated, this, &UserInfo::onUserInfoUpdated,
            Qt::UniqueConnection);
    connect(client.get(), &WrapTcpClient::sessionLost, this, &UserInfo::sessionLost, Qt::UniqueConnection);
    // The client's current values are pulled at once, because they may have changed before these
    // connections were made.
    onUserInfoUpdated();
}

void UserInfo::onUserInfoUpdated() {
    name_ = userName();
    emit userInfoUpdated();
}

QString UserInfo::userName() const {
    const auto client = server_call::Client();
    return client ? client->GetName() : kUndefined;
}

QString UserInfo::userLogin() const {
    const auto client = server_call::Client();
    return client ? client->GetLogin() : kUndefined;
}

int UserInfo::userRole() const {
    const auto client = server_call::Client();
    return client ? client->GetRole() : 0;
}

int UserInfo::userId() const {
    const auto client = server_call::Client();
    return client ? client->GetUserId() : 0;
}

bool UserInfo::busy() const {
    return requests_->Busy();
}

void UserInfo::existLogin(const QString& login, int id) {
    requests_->Post("existLogin()", "users", "exist", {{"login", login}, {"id", id}},
                    [this, login, id](const server_answer_t& result) {
                        // A done answer without "exist" is only logged: toBool(true) turns the
                        // missing value into true, so the login still counts as taken.
                        if (result.Done() && !result.answer.contains("exist"))
                            qCWarning(lcConsoleLogin) << "is exist login: not contains field 'exist'";
                        // Every failure also reports true. For example, a lost connection gives
                        // Done() false, so exists is true and the login is refused.
                        emit existLoginDone(login, id,
                                            !result.Done() || result.answer.value("exist").toBool(true));
                    });
}

bool UserInfo::mayEditAccount(int id) const {
    const int role = userRole();
    // Only a role of the server's own lets anything be edited: nobody logged in (-1 after a logout, 0
    // before the first login) may edit no account.
    if (role != kAdministrator && role != kUser && role != kAuditor) return false;
    // For example, role 2 with id 7 may edit account 7 but not account 8, while role 1 may edit
    // both.
    return role == kAdministrator || id == userId();
}

bool UserInfo::mayManageAccounts() const {
    return userRole() == kAdministrator;
}

void UserInfo::logout() {
    if (const auto client = server_call::Client()) client->Logout();
}

QString UserInfo::userNameAndRole() const {
    const QString role = RoleText(userRole());
    const QString name = userName();
    // An unknown role number such as 0, whose RoleText is empty, gives the generic text, and so
    // does having no client.
    if (role.isEmpty() || name == kUndefined) return QStringLiteral("Неизвестный пользователь");
    return name + " (" + role + ")";
}
