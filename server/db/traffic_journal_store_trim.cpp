#include <QSqlQuery>
#include <QVariant>

#include "server_log.h"
#include "sql_query.h"
#include "traffic_journal_store.h"

namespace {

using Access = transaction_wrapper_t::Access;

}  // namespace

bool TrafficJournalStore::ClearTrafficJournal(int count) {
    // SQLite reads a negative LIMIT as no limit, which would leave only the newest row.
    if (count <= 0) return true;
    // The (count + 1)-th row in id order, or the newest when there are fewer: everything before it goes.
    qint64 bound = -1;
    const bool found =
        connection_.Run(Access::kRead, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
            QSqlQuery query = sql::NewQuery(db);
            if (!sql::Prepare(query,
                              "select id from (select id from journal order by id limit :COUNT_DEL)"
                              " order by id desc limit 1;"))
                return false;
            query.bindValue(QStringLiteral(":COUNT_DEL"), qint64(count) + 1);
            if (!sql::Exec(query)) return false;
            if (query.next()) {
                bound = query.value(0).toLongLong();
            } else if (!sql::Ended(query)) {
                return false;
            }
            transaction.commit_changes(true);
            return true;
        });
    if (!found) return false;
    return bound < 0 || DeleteInChunks(QStringLiteral("id < ?"), bound);
}

bool TrafficJournalStore::ClearTrafficJournalByTime(int seconds) {
    // A negative age would reach past the present and take every row.
    if (seconds < 0) return true;
    return ClearTrafficJournalBefore(AgeBound(QDateTime::currentDateTime(), seconds));
}

bool TrafficJournalStore::ClearTrafficJournalBefore(const QString& bound) {
    // The stored text compared with a bound of the same form: the timestamp index finds the rows.
    return DeleteInChunks(QStringLiteral("timestamp < ?"), bound);
}

QString TrafficJournalStore::AgeBound(const QDateTime& now, int seconds) {
    const QDateTime reading(now.date(), now.time(), Qt::UTC);
    return reading.addSecs(-(qint64(seconds) + 1)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

bool TrafficJournalStore::DeleteInChunks(const QString& condition, const QVariant& bound) {
    const QString statement =
        "delete from journal where id in (select id from journal where " + condition + " limit ?);";
    qint64 deleted = 0;
    for (;;) {
        const int chunk =
            connection_.Run(Access::kWrite, -1, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
                QSqlQuery query = sql::NewQuery(db);
                if (!sql::Prepare(query, statement)) return -1;
                sql::Bind(query, {bound, kTrimChunkRows});
                if (!sql::Exec(query)) return -1;
                transaction.commit_changes(true);
                return query.numRowsAffected();
            });
        if (chunk < 0) {
            qCWarning(lcServerDb) << "Traffic journal trimming stopped after" << deleted << "rows";
            return false;
        }
        deleted += chunk;
        if (chunk < kTrimChunkRows) break;
    }
    qCDebug(lcServerDb) << "Traffic journal rows deleted:" << deleted;
    return true;
}
