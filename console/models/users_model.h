#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

#include "user.h"

struct server_answer_t;

// The console accounts for the accounts screen, as the server's "users" page lists them (an
// administrator sees every account, an auditor only its own), with the screen's add, edit and delete
// and a search by login or name. A save that would leave no administrator is stopped here, and a
// refusal of the server is shown; both in a warning box. Every request waits for its answer.
class UsersModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Roles {
        IdRole = Qt::UserRole,
        LoginRole,
        PwdRole,
        NameRole,
        RoleRole,
    };
    enum Role { kAdministrator = 1, kUser = 2, kAuditor = 4 };
    // Shows a warning with its title; a critical message box unless a test puts its own.
    using warning_t = std::function<void(const QString& title, const QString& text)>;

    explicit UsersModel(QObject* parent = nullptr, warning_t warning = ShowWarningBox);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void updateData();
    // Each true when the server confirmed it; the list is reloaded whenever the server answered and the
    // session holds.
    Q_INVOKABLE bool addUser(const QString& login, const QString& pwd, const QString& name,
                             const QString& roleName);
    // An empty `pwd` keeps the password.
    Q_INVOKABLE bool editUser(int id, const QString& login, const QString& pwd, const QString& name,
                              const QString& roleName);
    Q_INVOKABLE bool deleteUser(const QString& idText);
    // Shows the accounts whose login or name contains `text` in any case; "" shows all. A reload keeps
    // the search.
    Q_INVOKABLE void searchUsers(const QString& text);
    Q_INVOKABLE void resetSearch();

    // The role of a role's name as the screens show it, in any case; another name is the auditor's.
    static int RoleOf(const QString& roleName);
    // Whether saving `role` for the account `id` would leave no administrator among `users`.
    static bool RemovesLastAdministrator(const QList<User>& users, int id, int role);
    static void ShowWarningBox(const QString& title, const QString& text);

  private:
    void FillData();
    void Search();
    const QList<User>& Shown() const { return searchText_.isEmpty() ? users_ : found_; }
    // The server's answer to a change: whether it confirmed it. The list is reloaded whenever the session
    // still holds; a refusal is shown when `showRefusal`.
    bool Changed(const server_answer_t& answer, bool showRefusal);

    QList<User> users_;
    QList<User> found_;
    QString searchText_;
    warning_t warning_;
};
