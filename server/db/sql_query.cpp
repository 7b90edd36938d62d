/*
 * Helpers around QSqlQuery: each failing prepare, exec or step logs its statement with the
 * driver's error and returns false. Callers check every result and call Ended after a next() loop.
 * The remaining helpers shape values for binding and for IN and LIKE clauses.
 */
#include "sql_query.h"

#include <sqlite3.h>

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QStringList>
#include <QVariant>
#include <cstring>
#include <stdexcept>

#include "server_log.h"

namespace sql {

namespace {

void LogError(const QSqlQuery& query, const QString& statement) {
    qCWarning(lcServerDb).noquote() << "Error query: " + statement + "\n" + query.lastError().text();
}

}  // namespace

// The handle's type name is checked first, so a connection that is not SQLite throws
// std::logic_error instead of being misread.
sqlite3* Handle(QSqlDatabase& db) {
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || std::strcmp(handle.typeName(), "sqlite3*") != 0)
        throw std::logic_error("not a SQLite connection");
    return *static_cast<sqlite3* const*>(handle.constData());
}

QSqlQuery NewQuery(QSqlDatabase& db) {
    QSqlQuery query(db);
    // Rows are read once and in order, so the driver need not keep them for moving back.
    query.setForwardOnly(true);
    return query;
}

bool Prepare(QSqlQuery& query, const QString& statement) {
    if (query.prepare(statement)) return true;
    LogError(query, statement);
    return false;
}

bool Exec(QSqlQuery& query) {
    if (query.exec()) return true;
    LogError(query, query.lastQuery());
    return false;
}

bool Exec(QSqlQuery& query, const QString& statement) {
    if (query.exec(statement)) return true;
    LogError(query, statement);
    return false;
}

bool Ended(const QSqlQuery& query) {
    if (!query.lastError().isValid()) return true;
    LogError(query, query.lastQuery());
    return false;
}

bool AppendTexts(QSqlQuery& query, QList<QString>& texts) {
    while (query.next()) texts.append(query.value(0).toString());
    return Ended(query);
}

void Bind(QSqlQuery& query, const QVariantList& values) {
    for (const QVariant& value : values) query.addBindValue(value);
}

// A null QString would bind as NULL; it becomes '' instead.
QString Text(const QString& value) {
    return value.isNull() ? QStringLiteral("") : value;
}

QString ContainsPattern(const QString& text) {
    // The backslash is escaped first, so the backslashes added for % and _ are not doubled;
    // "50%_a" becomes "%50\%\_a%", which matches only with LIKE ... ESCAPE '\'.
    QString escaped = text;
    escaped.replace('\\', QLatin1String("\\\\"))
        .replace('%', QLatin1String("\\%"))
        .replace('_', QLatin1String("\\_"));
    return '%' + escaped + '%';
}

// For example, {1, 2, 3} gives "1,2,3"; an empty list gives "".
QString IdList(const QList<int>& ids) {
    QStringList numbers;
    numbers.reserve(ids.size());
    for (int id : ids) numbers.append(QString::number(id));
    return numbers.join(',');
}

}  // namespace sql
