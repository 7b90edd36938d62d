#pragma once

#include <QAbstractTableModel>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

#include "user.h"

class PendingRequests;
struct server_answer_t;

// The console accounts for the accounts screen, as the server's "users" page lists them (an
// administrator sees every account, an auditor only its own), with the screen's add, edit and delete
// and a search by login or name. A save that would leave no administrator is stopped here. Nothing waits
// for the server: each change comes back through its ...Done signal with the text to show (a refusal of
// the server, or the console's own), and `busy` holds meanwhile.
class UsersModel : public QAbstractTableModel {
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // What the last operation reported: empty after a success, else why it failed.
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
  public:
    enum Roles {
        IdRole = Qt::UserRole,
        LoginRole,
        PwdRole,
        NameRole,
        RoleRole,
    };
    enum Role { kAdministrator = 1, kUser = 2, kAuditor = 4 };

    explicit UsersModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void updateData();
    // Each comes back through its ...Done signal; the list is reloaded whenever the server answered and
    // the session holds.
    Q_INVOKABLE void addUser(const QString& login, const QString& pwd, const QString& name,
                             const QString& roleName);
    // An empty `pwd` keeps the password.
    Q_INVOKABLE void editUser(int id, const QString& login, const QString& pwd, const QString& name,
                              const QString& roleName);
    Q_INVOKABLE void deleteUser(const QString& idText);
    // Shows the accounts whose login or name contains `text` in any case; "" shows all. A reload keeps
    // the search.
    Q_INVOKABLE void searchUsers(const QString& text);
    Q_INVOKABLE void resetSearch();

    // The role of a role's name as the screens show it, in any case; another name is the auditor's.
    static int RoleOf(const QString& roleName);
    // Whether saving `role` for the account `id` would leave no administrator among `users`.
    static bool RemovesLastAdministrator(const QList<User>& users, int id, int role);

    bool busy() const;
    QString lastError() const { return lastError_; }

  signals:
    void busyChanged();
    void lastErrorChanged();
    // The outcome of each change: empty when the server confirmed it, else the text to show.
    void addUserDone(const QString& error);
    void editUserDone(const QString& error);
    void deleteUserDone(const QString& error);

  private:
    void FillData();
    // Takes in the accounts of a list answer (none when it failed).
    void Listed(const server_answer_t& listed);
    void Search();
    const QList<User>& Shown() const { return searchText_.isEmpty() ? users_ : found_; }
    // Sends one change; `done` gets its outcome once the list has been read again (whenever the session
    // still holds).
    void Change(const QString& operation, const QString& action, const QJsonObject& data,
                const std::function<void(const QString&)>& done);
    QString Finish(const QString& error);

    QList<User> users_;
    QList<User> found_;
    QString searchText_;
    QString lastError_;
    PendingRequests* requests_;
};
