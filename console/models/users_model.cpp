/*
 * Keeps the accounts table that the screen reads, and fills it only from the server's list
 * answers. Every list answer passes through Listed, which replaces users_ and reruns the search
 * into found_. Rows then come from whichever of the two Shown picks. Each change goes through
 * Change, which queues the change and then a reload, and reports the change's outcome only after
 * the reload has been taken in. Every ...Done signal carries text that has passed through Finish,
 * so lastError matches it.
 */
#include "users_model.h"

#include <QJsonArray>
#include <memory>

#include "console_log.h"
#include "pending_requests.h"

namespace {

const QString kPage = QStringLiteral("users");
const QString kLastAdministrator = QStringLiteral("At least one administrator must be in the system!");
constexpr int kColumns = 5;

}  // namespace

// requests_ is a child of this model and is destroyed with it. The constructor already queues the
// first list.
UsersModel::UsersModel(QObject* parent) : QAbstractTableModel(parent), requests_(new PendingRequests(this)) {
    connect(requests_, &PendingRequests::busyChanged, this, &UsersModel::busyChanged);
    FillData();
}

int UsersModel::rowCount(const QModelIndex& parent) const {
    // A flat table: any valid parent has no rows under it.
    return parent.isValid() ? 0 : Shown().size();
}

int UsersModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant UsersModel::data(const QModelIndex& index, int role) const {
    // Only the custom roles carry data. Qt::DisplayRole and the other built-in roles give an empty
    // QVariant.
    if (role < Qt::UserRole) return QVariant();
    const QList<User>& shown = Shown();
    if (index.column() < 0 || index.column() >= kColumns || index.row() < 0 || index.row() >= shown.size()) {
        qCWarning(lcConsoleModels).noquote()
            << "Warning: " + QString::number(index.row()) + ", " + QString::number(index.column());
        return QVariant();
    }
    const User& user = shown.at(index.row());
    switch (role) {
        case IdRole:
            return user.id;
        case LoginRole:
            return user.login;
        case PwdRole:
            return user.pwd;
        case NameRole:
            return user.name;
        case RoleRole:
            return user.rdesc;
        // Reached for a role above RoleRole, which roleNames does not advertise.
        default:
            qCWarning(lcConsoleModels) << "Not supposed to happen";
            return QVariant();
    }
}

QHash<int, QByteArray> UsersModel::roleNames() const {
    return {
        {IdRole, "idValue"}, {LoginRole, "login"}, {PwdRole, "pwd"}, {NameRole, "name"}, {RoleRole, "role"}};
}

void UsersModel::updateData() {
    FillData();
}

void UsersModel::addUser(const QString& login, const QString& pwd, const QString& name,
                         const QString& roleName) {
    Change("addUser", "add", {{"login", login}, {"name", name}, {"pwd", pwd}, {"role", RoleOf(roleName)}},
           [this](const QString& error) { emit addUserDone(error); });
}

void UsersModel::editUser(int id, const QString& login, const QString& pwd, const QString& name,
                          const QString& roleName) {
    const int role = RoleOf(roleName);
    // For example, if id 3 is the only account with rid 1 and the screen saves it as a user,
    // nothing is sent and the refusal goes straight back.
    if (RemovesLastAdministrator(users_, id, role)) {
        qCWarning(lcConsoleModels).noquote() << "editUser: " + kLastAdministrator;
        emit editUserDone(Finish(kLastAdministrator));
        return;
    }
    Change("editUser", "edit", {{"id", id}, {"login", login}, {"name", name}, {"pwd", pwd}, {"role", role}},
           [this](const QString& error) { emit editUserDone(error); });
}

void UsersModel::deleteUser(const QString& idText) {
    bool number = false;
    const int id = idText.toInt(&number);
    // Read as 0, a wrong text would name another account than the screen meant.
    if (!number) {
        qCWarning(lcConsoleModels).noquote() << "deleteUser: not an account id: " + idText;
        emit deleteUserDone(Finish(QStringLiteral("Учетная запись не найдена")));
        return;
    }
    Change("deleteUser", "del", {{"id", id}}, [this](const QString& error) { emit deleteUserDone(error); });
}

void UsersModel::Change(const QString& operation, const QString& action, const QJsonObject& data,
                        const std::function<void(const QString&)>& done) {
    // The change's answer is kept in a shared_ptr, so both handlers see the same value after this
    // call returns. The reload's handler reads what the change's handler stored.
    const auto outcome = std::make_shared<server_answer_t>();
    requests_->Post(operation, kPage, action, data, [this, outcome, done](const server_answer_t& answer) {
        *outcome = answer;
        // Without the connection or the session a reload could only empty the list.
        if (answer.Lost()) done(Finish(answer.error));
    });
    // Posted after the change, so that it lists what the change made.
    requests_->Post("FillData", kPage, "list", {}, [this, outcome, done](const server_answer_t& listed) {
        // A lost change has already been reported by the first handler; skipping here keeps done
        // from firing twice.
        if (outcome->Lost()) return;
        Listed(listed);
        // The outcome reported is the change's, not the reload's. For example, a refused delete
        // still reloads the list, then emits its refusal text.
        done(Finish(outcome->error));
    });
}

void UsersModel::searchUsers(const QString& text) {
    if (text.isEmpty()) {
        resetSearch();
        return;
    }
    // The reset brackets the new search, so views read rowCount again.
    beginResetModel();
    searchText_ = text;
    Search();
    endResetModel();
}

void UsersModel::resetSearch() {
    beginResetModel();
    searchText_.clear();
    found_.clear();
    endResetModel();
}

int UsersModel::RoleOf(const QString& roleName) {
    if (roleName.compare(QStringLiteral("Администратор"), Qt::CaseInsensitive) == 0) return kAdministrator;
    if (roleName.compare(QStringLiteral("Пользователь"), Qt::CaseInsensitive) == 0) return kUser;
    return kAuditor;
}

bool UsersModel::RemovesLastAdministrator(const QList<User>& users, int id, int role) {
    // Saving an administrator can never remove the last one.
    if (role == kAdministrator) return false;
    bool editsAnAdministrator = false;
    for (const User& user : users) {
        if (user.rid != kAdministrator) continue;
        // Any administrator with another id survives the edit. For example, admins {1, 5} editing
        // 1 gives false, and admins {1} editing 1 gives true. With no administrator listed at all,
        // the result is false.
        if (user.id != id) return false;
        editsAnAdministrator = true;
    }
    return editsAnAdministrator;
}

bool UsersModel::busy() const {
    return requests_->Busy();
}

void UsersModel::FillData() {
    requests_->Post("FillData", kPage, "list", {}, [this](const server_answer_t& listed) { Listed(listed); });
}

void UsersModel::Listed(const server_answer_t& listed) {
    // With the connection gone the list stays as it was: taking the answer in could only empty it.
    if (listed.Lost()) return;
    QList<User> users;
    // An answer without a "users" array gives an empty list, which empties the table.
    for (const QJsonValue& account : listed.answer.value("users").toArray())
        users.append(User::FromJson(account.toObject()));
    beginResetModel();
    users_.swap(users);
    // The search text is kept, so found_ is rebuilt from the new accounts.
    Search();
    endResetModel();
}

void UsersModel::Search() {
    found_.clear();
    // With no search, found_ stays empty and Shown falls back to users_.
    if (searchText_.isEmpty()) return;
    for (const User& user : users_) {
        if (user.login.contains(searchText_, Qt::CaseInsensitive) ||
            user.name.contains(searchText_, Qt::CaseInsensitive))
            found_.append(user);
    }
}

QString UsersModel::Finish(const QString& error) {
    // lastErrorChanged fires only when the text changes. A success stores "", which clears an
    // earlier error.
    if (error != lastError_) {
        lastError_ = error;
        emit lastErrorChanged();
    }
    return error;
}
