/*
 * Lists the names that the audit journal's source filter can offer: the system name first, then
 * each distinct user name, read in one read transaction.
 */
#include <QSqlQuery>
#include <QVariant>

#include "db_connection.h"
#include "event_type.h"
#include "sql_query.h"

namespace {

using Access = transaction_wrapper_t::Access;

// Appends the first column of every row; false when the query fails.
bool AppendNames(QSqlDatabase& db, const QString& statement, QStringList& names) {
    QSqlQuery query = sql::NewQuery(db);
    if (!sql::Exec(query, statement)) return false;
    while (query.next()) names.append(query.value(0).toString());
    return sql::Ended(query);
}

}  // namespace

bool DbConnection::ListAuditSrcNames(QStringList& names) {
    return connection_.Run(Access::kRead, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        QStringList read(QString::fromUtf8(kSystemName));
        if (!AppendNames(db, QStringLiteral("select distinct name\nfrom users;"), read)) return false;
        // Names reach the caller only after the whole read succeeded, so a failed query leaves
        // names unchanged. The new names are appended to whatever names already holds.
        names.append(read);
        transaction.commit_changes(true);
        return true;
    });
}
