/*
 * Finds the newest audit row of the given event types inside the caller's transaction, with one
 * bound placeholder per strid.
 */
#include "audit_rows.h"

#include <QSqlQuery>
#include <QVariant>

#include "sql_query.h"

namespace audit_rows {

bool NewestEventOf(QSqlDatabase& db, const QStringList& strids, QString& date, QString& strid) {
    QSqlQuery query = sql::NewQuery(db);
    QString condition;
    // Two strids give "T.strid = ? OR T.strid = ?", filled later by binding the strids in the same
    // order.
    for (int i = 0; i < strids.size(); ++i) condition += (i ? " OR " : "") + QStringLiteral("T.strid = ?");
    if (!sql::Prepare(query,
                      "SELECT A.date, T.strid FROM audit A\n"
                      "    INNER JOIN audit_event_type T on T.id = A.action\n"
                      "WHERE " +
                          condition + " ORDER BY A.id DESC LIMIT 1")) {
        return false;
    }
    for (const QString& s : strids) query.addBindValue(s);
    if (!sql::Exec(query)) return false;
    // Cleared first, so when no row matches, both stay empty while the call still returns true.
    date.clear();
    strid.clear();
    if (!query.next()) return sql::Ended(query);
    date = query.value(0).toString();
    strid = query.value(1).toString();
    return true;
}

}  // namespace audit_rows
