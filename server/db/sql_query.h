#pragma once

#include <QSqlQuery>
#include <QString>

class QSqlDatabase;

// The statement steps of every data-layer operation, with the one form of their failure line:
// "Error query: " + statement + "\n" + driver error. Statements are logged as written, with their
// placeholders, never with the bound values.
namespace sql {

// A forward-only query on the connection's own handle. Workers run on other threads, where a
// look-up of the connection by name would give an invalid handle.
QSqlQuery NewQuery(QSqlDatabase& db);

bool Prepare(QSqlQuery& query, const QString& statement);
// Executes the prepared statement.
bool Exec(QSqlQuery& query);
// Prepares and executes a statement that has no placeholders.
bool Exec(QSqlQuery& query, const QString& statement);

// A bound text is never SQL NULL: a null QString is stored as the empty text.
QString Text(const QString& value);

}  // namespace sql
