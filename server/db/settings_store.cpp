/*
 * Reads and writes the server's rows of the settings table, name and value pairs kept as text,
 * each operation inside one transaction of connection_.Run that commits only after the body called
 * commit_changes(true). The main settings go through the kMainKeys table, whose member pointers
 * let reading and writing walk the same list. The server-load keys go through kServerKeys. The
 * antivirus block pairs is_block_by_kesl with old_mode: SetBlockedByKesl stores the mode to
 * restore, and ResetBlockedByKesl clears the flag, returns that mode and records the lifting time
 * under kLastUnblockKey, which GetUnblockTrafficLastTime reads before falling back to the audit
 * journal.
 */
#include "settings_store.h"

#include <QDateTime>
#include <QDebug>
#include <QSqlQuery>
#include <QVariant>

#include "audit_rows.h"
#include "configuration_writer.h"
#include "server_log.h"
#include "sql_query.h"

namespace {

using Access = transaction_wrapper_t::Access;

// The settings key of the last lifting of the antivirus block.
constexpr const char* kLastUnblockKey = "unblock_traffic_last_time";

// Chosen per key; with kUpdateOnly, an UPDATE that matches no row still succeeds, so the write
// reports true with nothing stored.
enum class WriteMode {
    kUpdateOnly,       // the row comes with the delivered database; a missing row stores nothing
    kInsertIfMissing,  // the first write creates the row
};

// One MainSettings int field per settings row: the same entry reads the value (settings.*field =
// ...) and writes it (QString::number(settings.*field)).
struct main_key_t {
    const char* name;
    int MainSettings::*field;
    WriteMode mode;
};

// The main settings in the order they are written.
const main_key_t kMainKeys[] = {
    {"selftest_period", &MainSettings::selftest_period, WriteMode::kUpdateOnly},
    {"size_journal_aud", &MainSettings::size_journal_aud, WriteMode::kUpdateOnly},
    {"journal_event_agg", &MainSettings::journal_event_agg, WriteMode::kUpdateOnly},
    {"ravlo_watch", &MainSettings::ravlo_watch, WriteMode::kUpdateOnly},
    {"journal_event_size", &MainSettings::journal_event_size, WriteMode::kUpdateOnly},
    {"aud_sec_live", &MainSettings::aud_sec_live, WriteMode::kUpdateOnly},
    {"register_successful_selftests", &MainSettings::register_successful_selftests, WriteMode::kUpdateOnly},
    {"journal_traffic_size", &MainSettings::journal_traffic_size, WriteMode::kInsertIfMissing},
    {"journal_traffic_del_size", &MainSettings::journal_traffic_del_size, WriteMode::kInsertIfMissing},
    {"sec_live_traf", &MainSettings::sec_live_traf, WriteMode::kInsertIfMissing},
};

// The names GetServerLoadSettings selects; its per-name branches compare against these same
// strings, so a renamed key must change in both places.
const char* const kServerKeys[] = {"server_address", "server_period", "server_last_request",
                                   "server_local_priority", "settings_file_hash"};

// For kInsertIfMissing, it first looks for a row of that name and switches to an INSERT only when
// none is found; for example, a missing "antivirus_watch" becomes the row ("antivirus_watch",
// "1"). Both statements run in the caller's transaction, and a failed prepare or exec returns
// false with the error already logged by the sql helpers.
bool WriteSetting(QSqlDatabase& db, const QString& name, const QString& value, WriteMode mode) {
    QString statement = QStringLiteral("UPDATE settings set value = :VALUE where name = :NAME;");
    if (mode == WriteMode::kInsertIfMissing) {
        QSqlQuery existing = sql::NewQuery(db);
        if (!sql::Prepare(existing, "select name from settings where name = :NAME;")) return false;
        existing.bindValue(QStringLiteral(":NAME"), name);
        if (!sql::Exec(existing)) return false;
        if (!existing.next())
            statement = QStringLiteral("insert into settings(name, value) values(:NAME, :VALUE);");
    }
    QSqlQuery query = sql::NewQuery(db);
    if (!sql::Prepare(query, statement)) return false;
    // sql::Text turns a null QString into an empty one, so the row stores '' rather than NULL.
    query.bindValue(QStringLiteral(":VALUE"), sql::Text(value));
    query.bindValue(QStringLiteral(":NAME"), name);
    return sql::Exec(query);
}

// Selects (name, value) of the rows with the given names; names compare case-sensitively.
bool SelectSettings(QSqlQuery& query, const QStringList& names) {
    // One "?" per name, bound below in the same order; three names give "IN (?,?,?)".
    QStringList placeholders;
    for (int i = 0; i < names.size(); ++i) placeholders << QStringLiteral("?");
    if (!sql::Prepare(query,
                      "SELECT name, value FROM settings WHERE name IN (" + placeholders.join(',') + ");")) {
        return false;
    }
    for (const QString& name : names) query.addBindValue(name);
    return sql::Exec(query);
}

// Decimal text; empty or other text reads as 0.
int ToInt(const QVariant& value) {
    // QString::toInt also gives 0 for a number outside the int range.
    return value.toString().toInt();
}

// Lets a writer refuse a mode, logged, before any transaction is opened.
bool RefuseInvalidMode(NetModeType mode) {
    if (IsValidNetMode(mode)) return false;
    qCWarning(lcServerDb) << "Invalid network mode refused:" << int(mode);
    return true;
}

}  // namespace

SettingsStore::SettingsStore(sql_connection_t& connection) : connection_(connection) {}

// A value outside the five enumerators falls out of the switch to the fallback text.
QString SettingsStore::NetModeTypeToString(NetModeType mode) {
    switch (mode) {
        case kNetModePublic:
            return QStringLiteral("Публичная сеть");
        case kNetModePrivate:
            return QStringLiteral("Частная сеть");
        case kNetModeProtected:
            return QStringLiteral("Защищённая сеть");
        case kNetModeFirewallOff:
            return QStringLiteral("Wardline выключен");
        case kNetModeFullBlock:
            return QStringLiteral("Полная блокировка");
    }
    return QStringLiteral("Undeffined");
}

// All kMainKeys names are read in one query. Each returned row is matched to its key by name, so
// the order of the rows does not matter, and a non-numeric value sets its field to 0.
bool SettingsStore::GetMainSettings(MainSettings& settings) {
    return connection_.Run(Access::kRead, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        QStringList names;
        for (const main_key_t& key : kMainKeys) names << QLatin1String(key.name);
        QSqlQuery query = sql::NewQuery(db);
        if (!SelectSettings(query, names)) return false;
        while (query.next()) {
            const QString name = query.value(0).toString();
            for (const main_key_t& key : kMainKeys) {
                if (name == QLatin1String(key.name)) settings.*key.field = ToInt(query.value(1));
            }
        }
        // next() returns false both at the last row and on a failed step; Ended tells them apart,
        // so a read broken midway reports false, though fields already assigned keep their new
        // values.
        if (!sql::Ended(query)) return false;
        transaction.commit_changes(true);
        return true;
    });
}

// Keys are written in table order; the first key that fails returns false before
// commit_changes(true), so the transaction is not marked for commit.
bool SettingsStore::SetMainSettings(const MainSettings& settings) {
    return connection_.Run(Access::kWrite, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        for (const main_key_t& key : kMainKeys) {
            // For example, 30 is written as "30"; a kUpdateOnly key without a row stores nothing
            // and the loop goes on.
            if (!WriteSetting(db, QLatin1String(key.name), QString::number(settings.*key.field), key.mode)) {
                return false;
            }
        }
        transaction.commit_changes(true);
        return true;
    });
}

// A missing row or non-numeric text gives false; any nonzero integer text gives true.
bool SettingsStore::GetStatusAntivirusWatch(bool& enabled) {
    return connection_.Run(Access::kRead, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        QSqlQuery query = sql::NewQuery(db);
        if (!SelectSettings(query, {QStringLiteral("antivirus_watch")})) return false;
        enabled = query.next() && ToInt(query.value(1)) != 0;
        if (!sql::Ended(query)) return false;
        transaction.commit_changes(true);
        return true;
    });
}

// Stored as "1" or "0"; the first write creates the row.
bool SettingsStore::SetStatusAntivirusWatch(bool enabled) {
    return connection_.Run(Access::kWrite, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        if (!WriteSetting(db, QStringLiteral("antivirus_watch"),
                          enabled ? QStringLiteral("1") : QStringLiteral("0"), WriteMode::kInsertIfMissing)) {
            return false;
        }
        transaction.commit_changes(true);
        return true;
    });
}

// Each returned row is dispatched by its name; names outside kServerKeys are not selected, so the
// final else never sees them.
bool SettingsStore::GetServerLoadSettings(SettingsServerLoad& settings) {
    return connection_.Run(Access::kRead, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        QStringList names;
        for (const char* key : kServerKeys) names << QLatin1String(key);
        QSqlQuery query = sql::NewQuery(db);
        if (!SelectSettings(query, names)) return false;
        while (query.next()) {
            const QString name = query.value(0).toString();
            const QString value = query.value(1).toString();
            if (name == QLatin1String("server_address")) {
                settings.server_address = value;
            } else if (name == QLatin1String("server_period")) {
                // An empty period counts as no row at all.
                if (!value.isEmpty()) settings.server_period = value.toInt();
            } else if (name == QLatin1String("server_last_request")) {
                settings.server_last_request = value;
            } else if (name == QLatin1String("server_local_priority")) {
                // Unlike server_period, an empty value here reads as 0.
                settings.server_local_priority = value.toInt();
            } else if (name == QLatin1String("settings_file_hash")) {
                settings.settings_file_hash = value;
            }
        }
        if (!sql::Ended(query)) return false;
        transaction.commit_changes(true);
        return true;
    });
}

// The three writes short-circuit in this order, and all are update-only. The texts are stored as
// given, with the period not checked to be a number.
bool SettingsStore::UpdateServerSettings(const QString& address, const QString& period,
                                         const QString& localPriority) {
    return connection_.Run(Access::kWrite, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        if (!WriteSetting(db, QStringLiteral("server_address"), address, WriteMode::kUpdateOnly) ||
            !WriteSetting(db, QStringLiteral("server_period"), period, WriteMode::kUpdateOnly) ||
            !WriteSetting(db, QStringLiteral("server_local_priority"), localPriority,
                          WriteMode::kUpdateOnly)) {
            return false;
        }
        transaction.commit_changes(true);
        return true;
    });
}

bool SettingsStore::UpdateLastServerSettingsCheck() {
    // Taken before Run, so the stored time is that of the call, not of the end of the wait for the
    // connection.
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return connection_.Run(Access::kWrite, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        if (!WriteSetting(db, QStringLiteral("server_last_request"), now, WriteMode::kUpdateOnly))
            return false;
        transaction.commit_changes(true);
        return true;
    });
}

// The first write creates the row.
bool SettingsStore::UpdateFileSettingsHash(const QString& hash) {
    return connection_.Run(Access::kWrite, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        if (!WriteSetting(db, QStringLiteral("settings_file_hash"), hash, WriteMode::kInsertIfMissing))
            return false;
        transaction.commit_changes(true);
        return true;
    });
}

// Unlike the other getters, a missing row is a failure here, logged as an empty result set;
// non-numeric text reads as the value 0.
bool SettingsStore::GetNetMode(NetModeType& mode) {
    return connection_.Run(Access::kRead, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        QSqlQuery query = sql::NewQuery(db);
        if (!sql::Exec(query, QStringLiteral("SELECT value\nfrom settings\nwhere name = 'net_mode';")))
            return false;
        if (!query.next()) {
            qCWarning(lcServerDb) << "Empty resultset";
            return false;
        }
        mode = static_cast<NetModeType>(query.value(0).toString().toInt());
        transaction.commit_changes(true);
        return true;
    });
}

// The configuration writer decides what is stored; the transaction is marked for commit only when
// it reports success.
bool SettingsStore::SetNetMode(NetModeType mode) {
    return connection_.Run(Access::kWrite, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        const bool stored = configuration_writer_t(db).SetNetMode(mode);
        transaction.commit_changes(stored);
        return stored;
    });
}

// The && short-circuits, so a failed read and an unblocked state both give false.
bool SettingsStore::IsBlockedByKesl() {
    bool blocked = false;
    return GetBlockedByKesl(blocked) && blocked;
}

// A missing row gives not blocked; "1" gives blocked.
bool SettingsStore::GetBlockedByKesl(bool& blocked) {
    return connection_.Run(Access::kRead, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        QSqlQuery query = sql::NewQuery(db);
        if (!sql::Exec(query, QStringLiteral("select value from settings where name = 'is_block_by_kesl';")))
            return false;
        blocked = query.next() && query.value(0).toString().toInt() != 0;
        if (!sql::Ended(query)) return false;
        transaction.commit_changes(true);
        return true;
    });
}

// An invalid mode is refused before any transaction is opened. Both statements are UPDATEs, so
// rows that do not exist yet are not created.
bool SettingsStore::SetBlockedByKesl(NetModeType oldMode) {
    if (RefuseInvalidMode(oldMode)) return false;
    return connection_.Run(Access::kWrite, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        QSqlQuery query = sql::NewQuery(db);
        if (!sql::Exec(query,
                       QStringLiteral("update settings set value = 1 where name = 'is_block_by_kesl';"))) {
            return false;
        }
        // Ends the first statement before the same query object is prepared again.
        query.finish();
        if (!sql::Prepare(query, "update settings set value = ? where name = 'old_mode';")) return false;
        query.addBindValue(int(oldMode));
        if (!sql::Exec(query)) return false;
        transaction.commit_changes(true);
        return true;
    });
}

// The steps run in order: clear the flag, read old_mode, record the lifting time. oldMode is
// assigned only after all of them succeeded, so the caller's variable is untouched on failure.
bool SettingsStore::ResetBlockedByKesl(NetModeType& oldMode) {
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
        // For example, a stored "7" is not a valid mode and gives kNetModePublic.
        const NetModeType restored = IsValidNetMode(stored) ? NetModeType(stored) : kNetModePublic;
        query.finish();
        // The lifting is kept here as well as in the audit journal, which the cleaner trims: the
        // watcher must not take an old threat for a new one once the audit row is gone.
        if (!sql::Prepare(query,
                          "insert into settings (name, value) values (?, datetime('now', 'localtime'))\n"
                          "on conflict (name) do update set value = excluded.value;"))
            return false;
        // The upsert creates the row at the first lifting and replaces its value afterwards.
        // SQLite's datetime gives "YYYY-MM-DD HH:MM:SS", the format that GetUnblockTrafficLastTime
        // returns.
        query.addBindValue(QLatin1String(kLastUnblockKey));
        if (!sql::Exec(query)) return false;
        oldMode = restored;
        transaction.commit_changes(true);
        return true;
    });
}

// The settings row comes first; only when it is missing or empty is the newest
// "block_traffic_disable" audit event asked for, and its id (strid) is not used. date is assigned
// only once both steps succeeded.
bool SettingsStore::GetUnblockTrafficLastTime(QString& date) {
    return connection_.Run(Access::kRead, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        QSqlQuery setting = sql::NewQuery(db);
        if (!sql::Prepare(setting, "select value from settings where name = ?;")) return false;
        setting.addBindValue(QLatin1String(kLastUnblockKey));
        if (!sql::Exec(setting)) return false;
        QString newest = setting.next() ? setting.value(0).toString() : QString();
        if (!sql::Ended(setting)) return false;
        // Ends the settings read before audit_rows runs its own statements on the same connection.
        setting.finish();
        QString strid;
        if (newest.isEmpty() &&
            !audit_rows::NewestEventOf(db, {QStringLiteral("block_traffic_disable")}, newest, strid)) {
            return false;
        }
        date = newest;
        transaction.commit_changes(true);
        return true;
    });
}
