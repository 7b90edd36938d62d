#include "sql_connection.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <algorithm>
#include <stdexcept>

#include "server_log.h"

namespace {

QString UniqueName(const QString& name) {
    static QAtomicInt counter;
    return name + '#' + QString::number(counter.fetchAndAddRelaxed(1));
}

[[noreturn]] void Fail(const char* reason, const QString& detail) {
    qCWarning(lcServerDb).noquote() << QString::fromLatin1(reason) + ": " + detail;
    throw std::logic_error(reason);
}

}  // namespace

sql_connection_t::sql_connection_t(const QString& name, int busyTimeoutMs)
    : name_(UniqueName(name)),
      busyTimeoutMs_(busyTimeoutMs),
      // Added here rather than on open: Qt's connection registry then outlives this object at exit.
      db_(QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_)) {}

sql_connection_t::~sql_connection_t() {
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
}

void sql_connection_t::Open(const QString& path) {
    std::lock_guard<std::timed_mutex> lock(mutex_);
    if (db_.isOpen()) return;
    if (!db_.isValid()) Fail("Cannot add database", db_.lastError().text());
    // SQLite would create a missing file: check first for a clear message, and open with mode=rw so
    // that a file removed in between is still not created.
    if (!QFileInfo(path).isFile()) Fail("Cannot open database", "no database file " + path);
    db_.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs_));
    db_.setDatabaseName("file:" + QString::fromLatin1(QUrl::toPercentEncoding(path, "/")) + "?mode=rw");
    if (!db_.open()) Fail("Cannot open database", db_.lastError().text());
    if (!db_.driver()->hasFeature(QSqlDriver::Transactions)) {
        db_.close();
        Fail("Transactions are not supported", path);
    }
    // Opening is lazy: a file that is not a database fails only at its first statement.
    QString error;
    {
        QSqlQuery probe(db_);
        if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
            error = probe.lastError().text();
    }
    if (!error.isEmpty()) {
        db_.close();
        Fail("Cannot open database", error);
    }
}

bool sql_connection_t::IsOpen() {
    std::lock_guard<std::timed_mutex> lock(mutex_);
    return db_.isOpen();
}

void sql_connection_t::LogLimit(const char* what, statement_deadline_t::clock_t::time_point start,
                                statement_deadline_t::clock_t::time_point deadline) const {
    const auto limit =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::max(deadline, start) - start);
    qCWarning(lcServerDb).noquote() << name_ + ": " + QLatin1String(what) +
                                           ", the operation is given up after " +
                                           QString::number(limit.count()) + " ms";
}
