#pragma once

#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

class QSqlDatabase;
struct sqlite3;

// The statement steps of every data-layer operation, with the one form of their failure line:
// "Error query: " + statement + "\n" + driver error. Statements are logged as written, with their
// placeholders, never with the bound values.
namespace sql {

// The SQLite handle behind a Qt connection of the QSQLITE driver, which loads the same library; throws
// std::logic_error for a connection of another driver.
sqlite3* Handle(QSqlDatabase& db);

// A forward-only query on the connection's own handle. Workers run on other threads, where a
// look-up of the connection by name would give an invalid handle.
QSqlQuery NewQuery(QSqlDatabase& db);

bool Prepare(QSqlQuery& query, const QString& statement);
// Executes the prepared statement.
bool Exec(QSqlQuery& query);
// Prepares and executes a statement that has no placeholders.
bool Exec(QSqlQuery& query, const QString& statement);

// Whether a walk over the rows, once next() gave false, ended after the last row: false, logged, when it
// stopped at a step that failed (a page of the file that cannot be read, a statement interrupted at its
// deadline). What was read before such a step is not the answer and must not be given as one.
bool Ended(const QSqlQuery& query);
// Appends the first column of every row of the executed query, as text, and tells whether the walk Ended.
bool AppendTexts(QSqlQuery& query, QList<QString>& texts);

// Binds the values in order to the statement's positional placeholders.
void Bind(QSqlQuery& query, const QVariantList& values);

// A bound text is never SQL NULL: a null QString is stored as the empty text.
QString Text(const QString& value);

// The pattern for "LIKE ? ESCAPE '\\'" that finds the text anywhere, its own % and _ taken literally.
QString ContainsPattern(const QString& text);

// Numbers written into a statement as "1,2,3" for "IN (...)": ids are the only values ever written
// into statement text, and a list of any length fits where bound values are limited in number.
QString IdList(const QList<int>& ids);

}  // namespace sql
