/*
 * Reads and changes user accounts, each operation as one transaction. Run is given an access kind,
 * a value of the result's type and a callback that gets the database and the transaction and marks
 * success through commit_changes. A user is always read together with its role through a join on
 * roles. GetUserInfo checks passwords outside the connection and then rehashes stored ones that
 * are not current. Writes check, inside the same write transaction, that the user exists, that no
 * other login matches by IsSameLogin, and that the last administrator keeps the role, so the
 * checks and the change see the same data. Only GetUserById uses sessionUsers_.
 */
#include "user_store.h"

#include <QSqlQuery>
#include <QVariant>

#include "password_hash.h"
#include "server_log.h"
#include "sql_query.h"

namespace {

using Access = transaction_wrapper_t::Access;

// Role id of administrators in users.role; FindLastAdministrator counts it and EditUser compares a
// new role against it.
constexpr int kAdministratorRole = 1;

// A user is found only together with its role.
const char* const kUserColumns =
    "SELECT U.id as id,\n"
    "U.login as login,\n"
    "U.name as name,\n"
    "R.id as rid,\n"
    "R.description as desc";
// The join is inner, so a user whose role id has no row in roles is never found or listed.
const char* const kUserFrom =
    " FROM users U"
    " INNER JOIN roles R on R.id = U.role";

// A record from the first columns of kUserColumns; the password stays inside the data layer.
net_protocol::UserValue ReadUser(const QSqlQuery& query) {
    // Reads columns 0 to 4 by position, so columns appended after kUserColumns, like pwd in
    // FindUser, do not disturb it.
    net_protocol::UserValue user;
    user.id = query.value(0).toInt();
    user.login = query.value(1).toString();
    user.name = query.value(2).toString();
    user.role = net_protocol::GetRoleById(query.value(3).toInt());
    user.roleDesc = query.value(4).toString();
    return user;
}

// Whether another user than `id` has a login that a person would read as this one. SQL compares
// only ASCII letters without case, so the logins are compared here; there are few. False with a log
// line when the query fails.
bool FindLoginClash(QSqlDatabase& db, const QString& login, qint64 id, bool& taken) {
    QSqlQuery query = sql::NewQuery(db);
    if (!sql::Prepare(query, "SELECT login FROM users WHERE id <> ?;")) return false;
    // AddUser passes -1 and EditUser the edited user's own id, so a user that keeps its own login
    // is not refused.
    query.addBindValue(id);
    if (!sql::Exec(query)) return false;
    // Starts false, so a table holding no other user reports no clash; the loop stops at the first
    // match.
    taken = false;
    while (!taken && query.next()) taken = net_protocol::IsSameLogin(query.value(0).toString(), login);
    if (!sql::Ended(query)) return false;
    if (taken) qCDebug(lcServerDb).noquote() << "Login already exists: " + login;
    return true;
}

// Whether a user has this id, logged when none has. False when the query fails.
bool FindUserRow(QSqlDatabase& db, qint64 id, bool& found) {
    QSqlQuery query = sql::NewQuery(db);
    if (!sql::Prepare(query, "SELECT id FROM users WHERE id = ?;")) return false;
    query.addBindValue(id);
    if (!sql::Exec(query)) return false;
    // A false next() is passed to sql::Ended before it is taken as "no such row".
    found = query.next();
    if (!found && !sql::Ended(query)) return false;
    if (!found) qCDebug(lcServerDb) << "No user with id" << id;
    return true;
}

// Whether user `id` is an administrator and no other user is. False when a query fails.
bool FindLastAdministrator(QSqlDatabase& db, qint64 id, bool& last) {
    QSqlQuery query = sql::NewQuery(db);
    // count(*) counts administrators and sum(id = ?) how many of them are `id`. With
    // administrators 1 and 7, id 7 gives 2 and 1, so last is false; with only 7 it gives 1 and 1,
    // so true. With no administrators the sum is NULL and reads as 0.
    if (!sql::Prepare(query, "SELECT count(*), sum(id = ?) FROM users WHERE role = ?;")) return false;
    query.addBindValue(id);
    query.addBindValue(kAdministratorRole);
    if (!sql::Exec(query) || !query.next()) return false;
    last = query.value(0).toInt() == 1 && query.value(1).toInt() == 1;
    if (last) qCDebug(lcServerDb) << "Last user with role Administrator";
    return true;
}

}  // namespace

UserStore::UserStore(sql_connection_t& connection, sql_connection_t& sessionUsers)
    : connection_(connection), sessionUsers_(sessionUsers) {}

net_protocol::UserValue UserStore::FindUser(const QString& login, QString& storedPwd) {
    return connection_.Run(Access::kRead, net_protocol::UserValue(),
                           [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
                               QSqlQuery query = sql::NewQuery(db);
                               // pwd is appended as column 5 after the five user columns, and
                               // value(5) reads it back below.
                               if (!sql::Prepare(query, QString(kUserColumns) + ",\nU.pwd as pwd\n" +
                                                            kUserFrom + "\nwhere U.login = :LOGIN;"))
                                   return net_protocol::UserValue();
                               query.bindValue(QStringLiteral(":LOGIN"), login);
                               if (!sql::Exec(query)) return net_protocol::UserValue();
                               // Marked before the row is read: the transaction only reads, so
                               // success changes no data. A missing login returns a default
                               // UserValue, which callers test by id < 0.
                               transaction.commit_changes(true);
                               if (!query.next()) return net_protocol::UserValue();
                               storedPwd = query.value(5).toString();
                               return ReadUser(query);
                           });
}

net_protocol::UserValue UserStore::GetUserInfo(const QString& login, const QString& pwd) {
    QString stored;
    const net_protocol::UserValue user = FindUser(login, stored);
    // The costly comparison runs outside the connection's lock, so logins do not stall the workers.
    password_hash::Verdict verdict = password_hash::Verdict::kMismatch;
    // An unknown login still spends the verification time, so known and unknown logins take
    // comparable time.
    if (user.id < 0) {
        password_hash::SpendVerificationTime(pwd);
    } else {
        verdict = password_hash::Verify(stored, pwd);
    }
    // A stored value Verify cannot read is logged as a warning but otherwise treated like a wrong
    // password.
    if (verdict == password_hash::Verdict::kMalformed) {
        qCWarning(lcServerDb).noquote() << "Unusable stored password of user: " + login;
    }
    if (verdict != password_hash::Verdict::kMatch) {
        qCDebug(lcServerDb).noquote() << "Not found pair: < " + login + " >";
        return net_protocol::UserValue();
    }
    // A match against a hash that is not current stores a new one. A failed upgrade is only
    // logged, and the login still succeeds.
    if (!password_hash::IsCurrent(stored)) UpgradeStoredPassword(user.id, stored, pwd);
    return user;
}

void UserStore::UpgradeStoredPassword(qint64 id, const QString& oldStored, const QString& pwd) {
    // Hashed before Run, so the costly step does not hold the write transaction.
    const QString hashed = password_hash::Make(pwd);
    try {
        const bool upgraded =
            connection_.Run(Access::kWrite, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
                // Only while the row still holds what was verified: an edit in between wins.
                QSqlQuery query = sql::NewQuery(db);
                if (!sql::Prepare(query, "UPDATE users SET pwd = ? WHERE id = ? AND pwd = ?;")) return false;
                query.addBindValue(hashed);
                query.addBindValue(id);
                query.addBindValue(oldStored);
                if (!sql::Exec(query)) return false;
                transaction.commit_changes(true);
                return true;
            });
        if (upgraded) qCDebug(lcServerDb) << "Stored password of user" << id << "rehashed";
    } catch (const std::exception& e) {
        qCWarning(lcServerDb).noquote() << "Exception: " + QString::fromLocal8Bit(e.what());
    }
}

// Finds a user without any password check; the stored hash is read and discarded.
net_protocol::UserValue UserStore::GetUserInfo(const QString& login) {
    QString stored;
    net_protocol::UserValue user = FindUser(login, stored);
    if (user.id < 0) qCDebug(lcServerDb).noquote() << "Not found user: " + login;
    return user;
}

net_protocol::UserValue UserStore::GetUserById(qint64 id) {
    return sessionUsers_.Run(
        Access::kRead, net_protocol::UserValue(), [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
            QSqlQuery query = sql::NewQuery(db);
            if (!sql::Prepare(query, QString(kUserColumns) + kUserFrom + "\nwhere U.id = ?;"))
                return net_protocol::UserValue();
            query.addBindValue(id);
            if (!sql::Exec(query)) return net_protocol::UserValue();
            transaction.commit_changes(true);
            return query.next() ? ReadUser(query) : net_protocol::UserValue();
        });
}

bool UserStore::GetUsers(QList<net_protocol::UserValue>& users) {
    return connection_.Run(Access::kRead, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        QSqlQuery query = sql::NewQuery(db);
        // Rows are appended to `users` without clearing it, so what the caller passed in stays
        // ahead of them.
        if (!sql::Exec(query, QString(kUserColumns) + '\n' + kUserFrom + ';')) return false;
        while (query.next()) users.append(ReadUser(query));
        if (!sql::Ended(query)) return false;
        transaction.commit_changes(true);
        return true;
    });
}

// Only a read transaction. AddUser and EditUser repeat the check inside their write transactions,
// since the answer may change in between.
bool UserStore::IsLoginTaken(const QString& login, qint64 exceptId, bool& taken) {
    return connection_.Run(Access::kRead, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        if (!FindLoginClash(db, login, exceptId, taken)) return false;
        transaction.commit_changes(true);
        return true;
    });
}

int UserStore::AddUser(const QString& login, const QString& pwd, const QString& name, int role) {
    // Refused before hashing. The -1 is the same as for a taken login or a failed query, so the
    // caller cannot tell them apart.
    if (pwd.isEmpty()) {
        qCDebug(lcServerDb).noquote() << "Empty password refused for user: " + login;
        return -1;
    }
    const QString hashed = password_hash::Make(pwd);
    // Write access takes the lock before the clash check, so no other writer can insert the same
    // login between the check and the insert.
    return connection_.Run(Access::kWrite, -1, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        bool taken = false;
        if (!FindLoginClash(db, login, -1, taken) || taken) return -1;
        QSqlQuery query = sql::NewQuery(db);
        if (!sql::Prepare(query, "INSERT INTO users (login,pwd,name,role) values(?,?,?,?);")) return -1;
        query.addBindValue(login);
        query.addBindValue(hashed);
        query.addBindValue(sql::Text(name));
        query.addBindValue(role);
        if (!sql::Exec(query)) return -1;
        transaction.commit_changes(true);
        // lastInsertId gives the new row's id, narrowed to int.
        return query.lastInsertId().toInt();
    });
}

bool UserStore::EditUser(int id, const QString& login, const QString& pwd, const QString& name, int role) {
    // An empty password field means "keep the password", as the console sends it for an unchanged one.
    const QVariant hashed = pwd.isEmpty() ? QVariant() : QVariant(password_hash::Make(pwd));
    return connection_.Run(Access::kWrite, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        bool found = false;
        if (!FindUserRow(db, id, found) || !found) return false;
        bool refused = false;
        // A null login, unlike an empty one, means "unchanged". It skips the clash check, and the
        // same null test feeds COALESCE below.
        if (!login.isNull() && (!FindLoginClash(db, login, id, refused) || refused)) return false;
        // Only a change away from the administrator role is checked. A negative role means
        // unchanged, and granting the administrator role cannot lose the last one. Example: the
        // sole administrator asked to take role 2 is refused.
        if (role >= 0 && role != kAdministratorRole && (!FindLastAdministrator(db, id, refused) || refused)) {
            return false;
        }
        QSqlQuery query = sql::NewQuery(db);
        // Each COALESCE keeps the column when its bound value is null. That happens for pwd after
        // an empty password, for login and name when they are null QStrings, and for role when it
        // is negative.
        if (!sql::Prepare(query,
                          "UPDATE users set pwd = COALESCE(?, pwd),\n"
                          "login = COALESCE(?, login),\n"
                          "name = COALESCE(?, name),\n"
                          "role = COALESCE(?, role)\n"
                          "where id = ?;"))
            return false;
        query.addBindValue(hashed);
        query.addBindValue(login.isNull() ? QVariant() : QVariant(login));
        // An empty but non-null name is bound as text, so it replaces the stored name.
        query.addBindValue(name.isNull() ? QVariant() : QVariant(name));
        query.addBindValue(role >= 0 ? QVariant(role) : QVariant());
        query.addBindValue(id);
        if (!sql::Exec(query)) return false;
        transaction.commit_changes(true);
        return true;
    });
}

bool UserStore::DeleteUser(int id) {
    return connection_.Run(Access::kWrite, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        bool found = false;
        // Checked in this write transaction, so the administrator count cannot change before the
        // delete; deleting the sole administrator is refused.
        if (!FindUserRow(db, id, found) || !found) return false;
        bool last = false;
        if (!FindLastAdministrator(db, id, last) || last) return false;
        QSqlQuery query = sql::NewQuery(db);
        if (!sql::Prepare(query, "DELETE FROM users WHERE id = ?;")) return false;
        query.addBindValue(id);
        if (!sql::Exec(query)) return false;
        transaction.commit_changes(true);
        return true;
    });
}
