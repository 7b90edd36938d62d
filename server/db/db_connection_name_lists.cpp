#include <QSqlQuery>
#include <QVariant>

#include "db_connection.h"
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

bool DbConnection::GetUnblockTrafficLastTime(QString& date) {
    return connection_.Run(Access::kRead, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        QSqlQuery setting = sql::NewQuery(db);
        if (!sql::Prepare(setting, "select value from settings where name = ?;")) return false;
        setting.addBindValue(QLatin1String(SettingsStore::kLastUnblockKey));
        if (!sql::Exec(setting)) return false;
        QString newest = setting.next() ? setting.value(0).toString() : QString();
        if (!sql::Ended(setting)) return false;
        setting.finish();
        QString strid;
        if (newest.isEmpty() &&
            !AuditStore::NewestEventOf(db, {QStringLiteral("block_traffic_disable")}, newest, strid)) {
            return false;
        }
        date = newest;
        transaction.commit_changes(true);
        return true;
    });
}

bool DbConnection::ListFiltersNames(QStringList& names) {
    return connection_.Run(Access::kRead, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        QStringList read;
        if (!AppendNames(db, QStringLiteral("select distinct name\nfrom rules;"), read)) return false;
        names.append(read);
        transaction.commit_changes(true);
        return true;
    });
}
