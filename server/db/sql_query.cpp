#include "sql_query.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>

namespace sql {

namespace {

void LogError(const QSqlQuery& query, const QString& statement) {
    qWarning().noquote() << "Error query: " + statement + "\n" + query.lastError().text();
}

}  // namespace

QSqlQuery NewQuery(QSqlDatabase& db) {
    QSqlQuery query(db);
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

QString Text(const QString& value) {
    return value.isNull() ? QStringLiteral("") : value;
}

}  // namespace sql
