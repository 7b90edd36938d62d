#include "users_model.h"

#include <QDebug>
#include <QJsonArray>
#include <QMessageBox>

#include "server_call.h"

namespace {

const QString kPage = QStringLiteral("users");
const QString kTitle = QStringLiteral("Norvel Wardline");
const QString kLastAdministrator = QStringLiteral("At least one administrator must be in the system!");
constexpr int kColumns = 5;

}  // namespace

UsersModel::UsersModel(QObject* parent, warning_t warning)
    : QAbstractTableModel(parent), warning_(std::move(warning)) {
    FillData();
}

int UsersModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Shown().size();
}

int UsersModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant UsersModel::data(const QModelIndex& index, int role) const {
    if (role < Qt::UserRole) return QVariant();
    const QList<User>& shown = Shown();
    if (index.column() < 0 || index.column() >= kColumns || index.row() < 0 || index.row() >= shown.size()) {
        qWarning().noquote() << "Warning: " + QString::number(index.row()) + ", " +
                                    QString::number(index.column());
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
        default:
            qWarning() << "Not supposed to happen";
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

bool UsersModel::addUser(const QString& login, const QString& pwd, const QString& name,
                         const QString& roleName) {
    return Changed(
        server_call::Send("addUser", kPage, "add",
                          {{"login", login}, {"name", name}, {"pwd", pwd}, {"role", RoleOf(roleName)}}),
        true);
}

bool UsersModel::editUser(int id, const QString& login, const QString& pwd, const QString& name,
                          const QString& roleName) {
    const int role = RoleOf(roleName);
    if (RemovesLastAdministrator(users_, id, role)) {
        warning_(kTitle, kLastAdministrator);
        return false;
    }
    return Changed(
        server_call::Send("editUser", kPage, "edit",
                          {{"id", id}, {"login", login}, {"name", name}, {"pwd", pwd}, {"role", role}}),
        true);
}

bool UsersModel::deleteUser(const QString& idText) {
    bool number = false;
    const int id = idText.toInt(&number);
    // Read as 0, a wrong text would name another account than the screen meant.
    if (!number) {
        qWarning().noquote() << "deleteUser: not an account id: " + idText;
        return false;
    }
    // The screen says itself that the deletion failed.
    return Changed(server_call::Send("deleteUser", kPage, "del", {{"id", id}}), false);
}

void UsersModel::searchUsers(const QString& text) {
    if (text.isEmpty()) {
        resetSearch();
        return;
    }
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
    if (role == kAdministrator) return false;
    bool editsAnAdministrator = false;
    for (const User& user : users) {
        if (user.rid != kAdministrator) continue;
        if (user.id != id) return false;
        editsAnAdministrator = true;
    }
    return editsAnAdministrator;
}

void UsersModel::ShowWarningBox(const QString& title, const QString& text) {
    QMessageBox::critical(nullptr, title, text, QMessageBox::Ok);
}

void UsersModel::FillData() {
    QList<User> users;
    if (const server_answer_t listed = server_call::Send("FillData", kPage, "list", {}); listed.Done()) {
        for (const QJsonValue& account : listed.answer.value("users").toArray())
            users.append(User::FromJson(account.toObject()));
    }
    beginResetModel();
    users_.swap(users);
    Search();
    endResetModel();
}

void UsersModel::Search() {
    found_.clear();
    if (searchText_.isEmpty()) return;
    for (const User& user : users_) {
        if (user.login.contains(searchText_, Qt::CaseInsensitive) ||
            user.name.contains(searchText_, Qt::CaseInsensitive))
            found_.append(user);
    }
}

bool UsersModel::Changed(const server_answer_t& answer, bool showRefusal) {
    // Without the connection or the session a reload could only empty the list.
    if (answer.Lost()) return false;
    FillData();
    if (answer.Done()) return true;
    if (showRefusal) warning_(kTitle, answer.error);
    return false;
}
