/*
 * Holds one named Qt SQL connection to the SQLite configuration database, opened read-only and
 * made on first request through GetInstance. Connect registers or reuses the connection and opens
 * it. CheckLogin works only once Connect has succeeded and otherwise answers false. CheckLogin
 * looks up the stored password of a login and accepts it only through password_hash::Verify. The
 * destructor closes the named connection and unregisters it.
 */
#include "data_base.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include "console_log.h"
#include "meeting_points.h"
#include "password_hash.h"

std::shared_ptr<DataBase> DataBase::instance_;

DataBase::DataBase(const QString& path)
    : path_(path), connectionName_(QStringLiteral("console-local-db-%1").arg(quintptr(this), 0, 16)) {}

DataBase::~DataBase() {
    if (!QSqlDatabase::contains(connectionName_)) return;
    // The handle returned by database() is a temporary and is gone before removeDatabase, so no
    // copy of the connection is left in use.
    QSqlDatabase::database(connectionName_, false).close();
    QSqlDatabase::removeDatabase(connectionName_);
}

std::shared_ptr<DataBase> DataBase::GetInstance() {
    if (!instance_)
        instance_.reset(new DataBase(QString::fromLatin1(meeting_points::kConfigurationDatabase)));
    return instance_;
}

bool DataBase::IsConnect() const {
    // Passing false to database() only looks up the connection and does not try to open it.
    return QSqlDatabase::contains(connectionName_) && QSqlDatabase::database(connectionName_, false).isOpen();
}

bool DataBase::Connect() {
    if (IsConnect()) return true;
    // A connection registered by an earlier failed Connect is reused rather than added a second
    // time under the same name.
    QSqlDatabase db = QSqlDatabase::contains(connectionName_)
                          ? QSqlDatabase::database(connectionName_, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
    if (!db.isValid()) {
        qCWarning(lcConsoleObjects, "Cannot add database: %s", qUtf8Printable(db.lastError().text()));
        return false;
    }
    // The server is the only writer of the configuration.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    db.setDatabaseName(path_);
    if (!db.open()) {
        qCWarning(lcConsoleObjects, "Cannot open database: %s", qUtf8Printable(db.lastError().text()));
        return false;
    }
    return true;
}

bool DataBase::CheckLogin(const QString& name, const QString& pwd) {
    if (!IsConnect()) return false;
    QSqlQuery query(QSqlDatabase::database(connectionName_, false));
    query.prepare(QStringLiteral("SELECT pwd FROM users WHERE login = :LOGIN"));
    query.bindValue(QStringLiteral(":LOGIN"), name);
    if (!query.exec()) {
        qCWarning(lcConsoleObjects, "Error check login: %s", qUtf8Printable(query.lastError().text()));
        return false;
    }
    // No row means an unknown login, which gets the same false as a wrong password.
    if (!query.next()) return false;
    const QString stored = query.value(0).toString();
    // A password kept as plain text (from before hashing) is not compared here: only the server's login
    // may accept it, once, and replace it with its hash.
    if (!stored.startsWith(QLatin1String(password_hash::kScheme) + '$')) return false;
    // Only kMatch passes; every other verdict is a refusal.
    return password_hash::Verify(stored, pwd) == password_hash::Verdict::kMatch;
}
