#include "users_model.h"

#include <QDebug>
#include <QJsonArray>
#include <QMessageBox>

#include "server_query.h"
#include "wrap_tcp_client.h"

namespace {

const QString kPage = QStringLiteral("users");
const QString kTitle = QStringLiteral("Norvel Wardline");
const QString kLastAdministrator = QStringLiteral("At least one administrator must be in the system!");
constexpr int kColumns = 5;

std::shared_ptr<WrapTcpClient> Client(const QString& operation) {
    std::shared_ptr<WrapTcpClient> client = WrapTcpClient::GetInstance(QString(), 25000);
    if (!client) qWarning().noquote() << operation + ": Null http client";
    return client;
}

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
    const QString operation = QStringLiteral("addUser");
    const std::shared_ptr<WrapTcpClient> client = Client(operation);
    if (!client) return false;
    QString error;
    const QJsonObject answer = client->ExecuteQuery(
        kPage, QStringLiteral("add"),
        {{"login", login}, {"name", name}, {"pwd", pwd}, {"role", RoleOf(roleName)}}, error);
    return Changed(operation, answer, error, true);
}

bool UsersModel::editUser(int id, const QString& login, const QString& pwd, const QString& name,
                          const QString& roleName) {
    const int role = RoleOf(roleName);
    if (RemovesLastAdministrator(users_, id, role)) {
        warning_(kTitle, kLastAdministrator);
        return false;
    }
    const QString operation = QStringLiteral("editUser");
    const std::shared_ptr<WrapTcpClient> client = Client(operation);
    if (!client) return false;
    QString error;
    const QJsonObject answer = client->ExecuteQuery(
        kPage, QStringLiteral("edit"),
        {{"id", id}, {"login", login}, {"name", name}, {"pwd", pwd}, {"role", role}}, error);
    return Changed(operation, answer, error, true);
}

bool UsersModel::deleteUser(const QString& idText) {
    const QString operation = QStringLiteral("deleteUser");
    bool number = false;
    const int id = idText.toInt(&number);
    // Read as 0, a wrong text would name another account than the screen meant.
    if (!number) {
        qWarning().noquote() << operation + ": not an account id: " + idText;
        return false;
    }
    const std::shared_ptr<WrapTcpClient> client = Client(operation);
    if (!client) return false;
    QString error;
    const QJsonObject answer = client->ExecuteQuery(kPage, QStringLiteral("del"), {{"id", id}}, error);
    // The screen says itself that the deletion failed.
    return Changed(operation, answer, error, false);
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
    if (const server_query::result_t listed =
            server_query::Run("FillData", kPage, QStringLiteral("list"), {});
        listed.ok) {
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

bool UsersModel::Changed(const QString& operation, const QJsonObject& answer, const QString& error,
                         bool showRefusal) {
    if (answer.isEmpty() || !error.isEmpty()) {
        qWarning().noquote() << operation + ": empty result: " + error;
        return false;
    }
    FillData();
    if (answer.value("success") == true) return true;
    const QString refusal = answer.value("error").toString();
    qWarning().noquote() << operation + ": " + refusal;
    if (showRefusal) warning_(kTitle, refusal);
    return false;
}
