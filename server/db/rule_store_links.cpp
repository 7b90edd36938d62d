/*
 * Link operations of RuleStore, each run in one transaction of the configuration connection.
 * Adding a link and testing for one go through configuration_writer_t. Deleting builds its own
 * statement from whichever arguments are not negative.
 */
#include <QSqlQuery>
#include <QVariant>

#include "configuration_writer.h"
#include "rule_store.h"
#include "server_log.h"
#include "sql_query.h"

namespace {

using Access = transaction_wrapper_t::Access;

}  // namespace

bool RuleStore::AddLink(int src, int dst, int linktype) {
    return connection_.Run(Access::kWrite, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        const bool stored = configuration_writer_t(db).AddLink(src, dst, linktype);
        transaction.commit_changes(stored);
        return stored;
    });
}

bool RuleStore::DeleteLink(int src, int dst, int linktype) {
    // Refused before any transaction, so no statement can delete by linktype alone.
    if (src < 0 && dst < 0) {
        qCWarning(lcServerDb) << "src and dst not initialized";
        return false;
    }
    // The fixed first condition lets each further condition be added with " and ". With src 5, dst
    // -1 and linktype 64, the statement becomes "where id >= 0 and src = ? and linktype = ?" with
    // the values (5, 64).
    QString statement = QStringLiteral("DELETE FROM links\nwhere id >= 0");
    QVariantList values;
    const std::pair<const char*, int> columns[] = {{"src", src}, {"dst", dst}, {"linktype", linktype}};
    for (const auto& [column, value] : columns) {
        if (value < 0) continue;
        statement += QStringLiteral(" and %1 = ?").arg(QLatin1String(column));
        values << value;
    }
    return connection_.Run(Access::kWrite, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        QSqlQuery query = sql::NewQuery(db);
        if (!sql::Prepare(query, statement)) return false;
        sql::Bind(query, values);
        if (!sql::Exec(query)) return false;
        // Commits even when no row matched, so deleting links that do not exist reports true.
        transaction.commit_changes(true);
        return true;
    });
}

bool RuleStore::IfExistsLink(int id, bool& exists) {
    // A negative id is refused before any transaction starts.
    if (id < 0) {
        qCWarning(lcServerDb) << "link not initialized";
        return false;
    }
    return connection_.Run(Access::kRead, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        if (!configuration_writer_t(db).IsLinked(id, exists)) return false;
        transaction.commit_changes(true);
        return true;
    });
}
