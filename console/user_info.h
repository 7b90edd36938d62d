#pragma once

#include <QObject>
#include <QString>

class PendingRequests;

// Who is logged in, for the screens; and the two requests about accounts that any screen may make. It
// follows the server client from the moment the client exists, also when the screen made it before the
// first login, and tells the screens when the session is lost.
class UserInfo : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ name NOTIFY userInfoUpdated)
    // While the check of a login waits for the server.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  public:
    explicit UserInfo(QObject* parent = nullptr);

    QString name() const { return name_; }
    bool busy() const;

    // Before the first login: "Undefined", "Undefined", 0 and 0.
    Q_INVOKABLE QString userName() const;
    Q_INVOKABLE QString userLogin() const;
    Q_INVOKABLE int userRole() const;
    Q_INVOKABLE int userId() const;
    // Asks whether another account than `id` has `login`: existLoginDone.
    Q_INVOKABLE void existLogin(const QString& login, int id);
    // Whether the user may change the name and password of the account `id`, as the server's "users" page
    // allows: the administrator of every account, any other user of its own only.
    Q_INVOKABLE bool mayEditAccount(int id) const;
    // Whether the user may create and delete accounts and change their logins and roles: the administrator.
    Q_INVOKABLE bool mayManageAccounts() const;
    // Ends the session; the client forgets it and the user first, whatever the server answers.
    Q_INVOKABLE void logout();
    // "NAME (ROLE)", or "Неизвестный пользователь" while nobody is logged in.
    Q_INVOKABLE QString userNameAndRole() const;

  public slots:
    void onUserInfoUpdated();

  signals:
    void userInfoUpdated();
    void busyChanged();
    // The server no longer knows this console's session (the client's own signal, passed on).
    void sessionLost();
    // Whether another account than `id` has `login`; every doubt (no answer, a refusal) counts as taken.
    void existLoginDone(const QString& login, int id, bool exists);

  private slots:
    void followClient();

  private:
    QString name_;
    PendingRequests* requests_;
};
