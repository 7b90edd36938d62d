#pragma once

#include <QList>
#include <QString>

#include "sql_connection.h"
#include "user_value.h"

// The console accounts and the reads that keep a session following its user. Every operation runs in
// one transaction of the configuration connection and reports as DbConnection's operations do; the
// user of a session is read on a connection of its own, which no page's work holds, because the
// server's event loop reads it for every request.
class UserStore {
  public:
    // `connection` is the configuration connection that the other stores share; `sessionUsers` is
    // used for GetUserById only.
    UserStore(sql_connection_t& connection, sql_connection_t& sessionUsers);
    UserStore(const UserStore&) = delete;
    UserStore& operator=(const UserStore&) = delete;

    // The user with this login and password, or the not-found record (id -1). A plain-text password
    // stored before hashing is replaced by its hash on its first successful login.
    net_protocol::UserValue GetUserInfo(const QString& login, const QString& pwd);
    // The user with this login, or the not-found record (id -1).
    net_protocol::UserValue GetUserInfo(const QString& login);
    // The user with this id as stored now, or the not-found record (id -1): sessions follow a user
    // through renames and role changes by it.
    net_protocol::UserValue GetUserById(qint64 id);
    // Appends every user whose role exists.
    bool GetUsers(QList<net_protocol::UserValue>& users);
    // Whether a user other than `exceptId` has a login that is the same for a reader
    // (net_protocol::IsSameLogin). False when the users cannot be read.
    bool IsLoginTaken(const QString& login, qint64 exceptId, bool& taken);
    // The new user's id; -1 when the login is taken, the password empty or the insert fails.
    int AddUser(const QString& login, const QString& pwd, const QString& name, int role);
    // Changes the given fields: a null login or name, a null or empty password and a negative role
    // keep what is stored. Refuses an id that no user has, a login that another user has, and taking
    // role 1 from the last administrator.
    bool EditUser(int id, const QString& login, const QString& pwd, const QString& name, int role);
    // Refuses to delete the last administrator and an id that does not exist.
    bool DeleteUser(int id);

  private:
    // The user with this login and the password value stored for it; not-found when there is none.
    net_protocol::UserValue FindUser(const QString& login, QString& storedPwd);
    // Replaces a plain-text or outdated stored password after a successful login; a failure only
    // postpones it to the next login.
    void UpgradeStoredPassword(qint64 id, const QString& oldStored, const QString& pwd);

    sql_connection_t& connection_;
    sql_connection_t& sessionUsers_;
};
