#pragma once

#include <QString>
#include <QStringList>

class QSqlDatabase;

// Reading audit rows, inside a transaction that the caller holds.
namespace audit_rows {

// The newest audit row whose event type has one of the strids: its date and strid, read in the transaction
// that the caller runs on `db`, so that it agrees with what that transaction reads besides. False when the
// query failed; an empty date when there is no such row.
bool NewestEventOf(QSqlDatabase& db, const QStringList& strids, QString& date, QString& strid);

}  // namespace audit_rows
