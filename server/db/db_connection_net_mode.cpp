/*
 * Reads and writes the settings rows that hold the network mode and the is_block_by_kesl block,
 * and lists rule and user names, each operation in one transaction on the configuration
 * connection. SetBlockedByKesl stores the mode to return to under old_mode. ResetBlockedByKesl
 * clears the block, reads that mode back, validates it and records the time of lifting under
 * kLastUnblockKey. SetNetMode goes through configuration_writer_t, so it shares the mode check
 * with whole-configuration changes.
 */
#include <QSqlQuery>
#include <QVariant>

#include "db_connection.h"
#include "event_type.h"
#include "server_log.h"
#include "sql_query.h"

namespace {

using Access = transaction_wrapper_t::Access;

// Returns true, after logging, when the mode must be refused; callers stop on true.
bool RefuseInvalidMode(NetModeType mode) {
    if (IsValidNetMode(mode)) return false;
    qCWarning(lcServerDb) << "Invalid network mode refused:" << int(mode);
    return true;
}

// Appends the first column of every row; false when the query fails.
bool AppendNames(QSqlDatabase& db, const QString& statement, QStringList& names) {
    QSqlQuery query = sql::NewQuery(db);
    if (!sql::Exec(query, statement)) return false;
    while (query.next()) names.append(query.value(0).toString());
    return sql::Ended(query);
}

}  // namespace

bool DbConnection::GetNetMode(NetModeType& mode) {
    return connection_.Run(Access::kRead, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        QSqlQuery query = sql::NewQuery(db);
        if (!sql::Exec(query, QStringLiteral("SELECT value\nfrom settings\nwhere name = 'net_mode';")))
            return false;
        if (!query.next()) {
            qCWarning(lcServerDb) << "Empty resultset";
            return false;
        }
        // The stored text goes through toInt, so text that is not a number yields mode 0.
        mode = static_cast<NetModeType>(query.value(0).toString().toInt());
        transaction.commit_changes(true);
        return true;
    });
}

bool DbConnection::SetNetMode(NetModeType mode) {
    return connection_.Run(Access::kWrite, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        const bool stored = configuration_writer_t(db).SetNetMode(mode);
        // commit_changes takes the writer's result, so a refused or failed mode leaves nothing
        // committed.
        transaction.commit_changes(stored);
        return stored;
    });
}

bool DbConnection::IsBlockedByKesl() {
    bool blocked = false;
    // A failed read counts as not blocked.
    return GetBlockedByKesl(blocked) && blocked;
}

bool DbConnection::GetBlockedByKesl(bool& blocked) {
    return connection_.Run(Access::kRead, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        QSqlQuery query = sql::NewQuery(db);
        if (!sql::Exec(query, QStringLiteral("select value from settings where name = 'is_block_by_kesl';")))
            return false;
        // A missing row counts as not blocked, but Ended must still confirm that the read finished
        // without error.
        blocked = query.next() && query.value(0).toString().toInt() != 0;
        if (!sql::Ended(query)) return false;
        transaction.commit_changes(true);
        return true;
    });
}

bool DbConnection::SetBlockedByKesl(NetModeType oldMode) {
    // The mode is checked before Run, so a refused value never opens a transaction.
    if (RefuseInvalidMode(oldMode)) return false;
    return connection_.Run(Access::kWrite, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        QSqlQuery query = sql::NewQuery(db);
        if (!sql::Exec(query,
                       QStringLiteral("update settings set value = 1 where name = 'is_block_by_kesl';"))) {
            return false;
        }
        // finish lets the same QSqlQuery be prepared again for the second statement.
        query.finish();
        if (!sql::Prepare(query, "update settings set value = ? where name = 'old_mode';")) return false;
        query.addBindValue(int(oldMode));
        if (!sql::Exec(query)) return false;
        transaction.commit_changes(true);
        return true;
    });
}

bool DbConnection::ResetBlockedByKesl(NetModeType& oldMode) {
    return connection_.Run(Access::kWrite, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        QSqlQuery query = sql::NewQuery(db);
        if (!sql::Exec(query,
                       QStringLiteral("update settings set value = 0 where name = 'is_block_by_kesl';"))) {
            return false;
        }
        query.finish();
        if (!sql::Exec(query, QStringLiteral("select value from settings where name = 'old_mode';")))
            return false;
        // Without a mode to restore the block stays as it was.
        if (!query.next()) return false;
        // Anything but one of the five modes, a negative number included, gives back the public
        // network, the strictest mode that is not a block.
        const int stored = int(query.value(0).toString().toUInt());
        // For example, a stored 2 is restored as mode 2, and a stored 7 as kNetModePublic.
        const NetModeType restored = IsValidNetMode(stored) ? NetModeType(stored) : kNetModePublic;
        query.finish();
        // The lifting is kept here as well as in the audit journal, which the cleaner trims: the
        // watcher must not take an old threat for a new one once the audit row is gone.
        if (!sql::Prepare(query,
                          "insert into settings (name, value) values (?, datetime('now', 'localtime'))\n"
                          "on conflict (name) do update set value = excluded.value;"))
            return false;
        query.addBindValue(QLatin1String(kLastUnblockKey));
        if (!sql::Exec(query)) return false;
        // oldMode is set only after every statement succeeded, so on failure the caller's value
        // stays as it was.
        oldMode = restored;
        transaction.commit_changes(true);
        return true;
    });
}

bool DbConnection::ListFiltersNames(QStringList& names) {
    return connection_.Run(Access::kRead, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        QStringList read;
        // Distinct rule names are appended to names only after the read succeeded.
        if (!AppendNames(db, QStringLiteral("select distinct name\nfrom rules;"), read)) return false;
        names.append(read);
        transaction.commit_changes(true);
        return true;
    });
}

bool DbConnection::ListAuditSrcNames(QStringList& names) {
    return connection_.Run(Access::kRead, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        // The list starts with the system name, so that name comes first even when no user exists.
        QStringList read(QString::fromUtf8(kSystemName));
        if (!AppendNames(db, QStringLiteral("select distinct name\nfrom users;"), read)) return false;
        names.append(read);
        transaction.commit_changes(true);
        return true;
    });
}
