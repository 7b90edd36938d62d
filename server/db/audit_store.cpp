/*
 * Stores, lists, checks and trims the audit journal, each operation on a connection chosen for it.
 * RegEvents inserts each row and then its hash under the id the row got. The check recomputes that
 * hash with audit_hash::RecordHash and compares it with the stored one. Listings build their SQL
 * from fixed fragments and bind every value in the order the placeholders appear. A trim first
 * finds a boundary id with TrimBound, then DeleteAuditInChunks removes rows below it chunk by
 * chunk on trims_, pausing between chunks.
 */
#include "audit_store.h"

#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>

#include "audit_hash.h"
#include "audit_rows.h"
#include "event_type.h"
#include "server_audit_writer.h"
#include "server_log.h"
#include "sql_query.h"
#include "sql_reader_pool.h"

namespace {

using Access = transaction_wrapper_t::Access;

// The shortest pause of a trim between two chunks.
constexpr std::chrono::steady_clock::duration kTrimPause = std::chrono::milliseconds(2);

// An audit row is listed when its event code is above 0 and has an event type and a category.
const char* const kListedFrom =
    " FROM audit A\n"
    " INNER JOIN audit_event_type T ON T.id = A.action\n"
    " INNER JOIN audit_event_category C ON C.id = T.category\n";
// Appended after any further joins, since WHERE must follow them; the check's count and its row
// scan both use kListedFrom with this, so both see the same rows.
const char* const kListedWhere = " WHERE A.action > 0";
// The event types of the rows listed, by code.
const char* const kListedTypes =
    "SELECT T.id, T.desc FROM audit_event_type T\n"
    " INNER JOIN audit_event_category C ON C.id = T.category\n"
    " WHERE T.id > 0 ORDER BY T.id";

// Only fixed ORDER BY texts come back, so the caller's number never enters the SQL: sort 5 gives
// "U.name ASC", while 42 or -1 fall to "A.id DESC".
QString SortOrder(int sort) {
    switch (sort) {
        case 0:
            return QStringLiteral("A.date DESC");
        case 1:
            return QStringLiteral("A.date ASC");
        case 2:
            return QStringLiteral("T.desc DESC");
        case 3:
            return QStringLiteral("T.desc ASC");
        case 4:
            return QStringLiteral("U.name DESC");
        case 5:
            return QStringLiteral("U.name ASC");
        case 6:
            return QStringLiteral("A.object DESC");
        case 7:
            return QStringLiteral("A.object ASC");
        default:
            return QStringLiteral("A.id DESC");
    }
}

using audit_rows::NewestEventOf;

// Deletes the audit rows and their hashes whose id satisfies "id <op> bound": the audit rows deleted, or -1.
int DeleteAuditRows(QSqlDatabase& db, const char* op, qint64 bound) {
    // Table and operator come from literals in this file and are written into the text; only the
    // id is bound. With "<=" and 500 the statement is "delete from audit where id <= :DELETE_ID;"
    // bound to 500.
    const auto remove = [&](const char* table) {
        QSqlQuery query = sql::NewQuery(db);
        if (!sql::Prepare(query, QStringLiteral("delete from %1 where id %2 :DELETE_ID;")
                                     .arg(QLatin1String(table), QLatin1String(op))))
            return -1;
        query.bindValue(QStringLiteral(":DELETE_ID"), bound);
        if (!sql::Exec(query)) return -1;
        return query.numRowsAffected();
    };
    // The hashes deleted are not counted: those left without their rows would make the last chunk seem to
    // have deleted rows.
    const int rows = remove("audit");
    // hash_audit is only touched when the audit delete worked; either failure gives -1.
    return rows < 0 || remove("hash_audit") < 0 ? -1 : rows;
}

}  // namespace

// The brief connection waits min(busyTimeoutMs, kBriefAuditWaitMs): a busy timeout of 5000 gives
// 200, one of 100 gives 100. The writer is built last, with the store it writes through.
AuditStore::AuditStore(sql_connection_t& connection, sql_reader_pool_t& readers, int busyTimeoutMs,
                       std::chrono::milliseconds readLimit)
    : connection_(connection),
      readers_(readers),
      readLimit_(readLimit),
      auditBrief_(QStringLiteral("fw_aud audit rows"), std::min(busyTimeoutMs, kBriefAuditWaitMs)),
      auditPatient_(QStringLiteral("fw_aud audit retries"), busyTimeoutMs),
      trims_(QStringLiteral("fw_aud trims"), busyTimeoutMs),
      writer_(std::make_unique<ServerAuditWriter>(*this, ServerAuditWriter::Settings())) {}

AuditStore::~AuditStore() = default;

// Only the store's own three connections are opened here; the configuration connection and the
// readers it was given are used as they are.
void AuditStore::Open(const QString& path) {
    auditBrief_.Open(path);
    auditPatient_.Open(path);
    trims_.Open(path);
}

bool AuditStore::RegEvents(const std::deque<audit_record_t>& records, AuditWait wait) {
    // kBriefly picks auditBrief_; any other value picks auditPatient_.
    sql_connection_t& connection = wait == AuditWait::kBriefly ? auditBrief_ : auditPatient_;
    return connection.Run(Access::kWrite, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        QSqlQuery audit = sql::NewQuery(db);
        QSqlQuery hashRow = sql::NewQuery(db);
        // Both statements are prepared once and rebound for each record. An empty deque inserts
        // nothing and still commits, giving true.
        if (!sql::Prepare(audit, "INSERT INTO audit(user_id,object,argument,action)\nvalues(?,?,?,?);") ||
            !sql::Prepare(hashRow, "INSERT INTO hash_audit(id,hash) values(?,?);"))
            return false;
        for (const audit_record_t& record : records) {
            audit.bindValue(0, record.userId);
            audit.bindValue(1, sql::Text(record.object));
            audit.bindValue(2, sql::Text(record.argument));
            audit.bindValue(3, record.code);
            // A failed insert returns before commit_changes, so nothing of the batch is committed.
            if (!sql::Exec(audit)) return false;
            // The hash row takes the id the audit insert just got, which the check's join on H.id
            // = A.id relies on.
            hashRow.bindValue(0, audit.lastInsertId().toLongLong());
            hashRow.bindValue(1, record.hash);
            if (!sql::Exec(hashRow)) return false;
        }
        transaction.commit_changes(true);
        return true;
    });
}

bool AuditStore::GetAuditJournal(QList<AuditEventValue>& events, int limit, int fromId, int toId,
                                 int eventCode, const QString& search, const QString& user,
                                 const QString& dateFrom, const QString& dateTo, int sort) {
    QString statement =
        QStringLiteral(
            "SELECT A.id, A.date, coalesce(U.name, 'Система'), A.user_id, A.object, C.id, C.strid,"
            " C.desc, T.id, T.strid, T.desc, T.result, A.argument, coalesce(R.description, 'Система')\n") +
        kListedFrom +
        " LEFT JOIN users U ON U.id = A.user_id\n"
        " LEFT JOIN roles R ON R.id = U.role\n" +
        kListedWhere;
    // Each condition appends its placeholders to the text and its values here in the same order,
    // since they are bound by position; the LIMIT value goes last, matching the final placeholder.
    QVariantList values;
    if (eventCode != 0) {
        statement += " AND A.action = ?";
        values << eventCode;
    }
    // Matched by id rather than by name: the listing shows "Система" through coalesce for rows
    // with no user, which U.name = ? would never find.
    if (user == QString::fromUtf8(kSystemName)) {
        statement += " AND A.user_id = ?";
        values << kSystemUserId;
    } else if (!user.isEmpty()) {
        statement += " AND U.name = ?";
        values << user;
    }
    // Both bounds are needed and both are exclusive; a single given date filters nothing.
    if (!dateFrom.isEmpty() && !dateTo.isEmpty()) {
        statement += " AND (A.date > ? and A.date < ?)";
        values << dateFrom << dateTo;
    }
    // With fromId 100 and toId 200, the ids 101 to 200 are listed.
    if (fromId > 0) {
        statement += " AND A.id > ?";
        values << fromId;
    }
    if (toId > 0) {
        statement += " AND A.id <= ?";
        values << toId;
    }
    if (!search.isEmpty()) {
        statement +=
            " AND ( U.name LIKE ? ESCAPE '\\' OR A.object LIKE ? ESCAPE '\\' OR A.argument LIKE ? ESCAPE '\\'"
            " OR T.desc LIKE ? ESCAPE '\\' )";
        // One pattern serves all four LIKE placeholders, so it is bound four times.
        const QString pattern = sql::ContainsPattern(search);
        values << pattern << pattern << pattern << pattern;
    }
    statement += " ORDER BY " + SortOrder(sort) + " LIMIT ?;";
    // A limit of 0 or below becomes INT_MAX, so LIMIT stays bound and every matching row comes.
    values << (limit > 0 ? limit : INT_MAX);
    qCDebug(lcServerDb).noquote() << "Query: " + statement;

    return readers_.RunWithin(
        readLimit_, Access::kRead, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
            QSqlQuery query = sql::NewQuery(db);
            if (!sql::Prepare(query, statement)) return false;
            for (const QVariant& value : values) query.addBindValue(value);
            if (!sql::Exec(query)) return false;
            while (query.next()) {
                AuditEventValue event;
                event.id = query.value(0).toInt();
                event.date = query.value(1).toString();
                // Shown as "name (role)"; a row with no user reads "Система (Система)" from both
                // coalesce defaults.
                event.user = query.value(2).toString() + " (" + query.value(13).toString() + ")";
                event.userId = query.value(3).toInt();
                event.object = query.value(4).toString();
                event.categoryId = query.value(5).toInt();
                event.categoryStrid = query.value(6).toString();
                event.categoryDesc = query.value(7).toString();
                event.typeId = query.value(8).toInt();
                event.typeStrid = query.value(9).toString();
                event.typeDesc = query.value(10).toString();
                event.result = query.value(11).toBool();
                event.argument = query.value(12).toString();
                events.append(event);
            }
            if (!sql::Ended(query)) return false;
            transaction.commit_changes(true);
            return true;
        });
}

bool AuditStore::CheckAuditJournal(AuditCheckResult& result, CheckLimit limit) {
    // One read transaction is one snapshot of the file: the counts and the rows agree even while the
    // engine commits new rows and their hashes.
    const auto check = [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        AuditCheckResult outcome;
        QSqlQuery count = sql::NewQuery(db);
        // The listed rows are counted here, while hash_audit is counted whole.
        if (!sql::Exec(count, QStringLiteral("SELECT count(*)") + kListedFrom + kListedWhere) ||
            !count.next())
            return false;
        outcome.rows = count.value(0).toLongLong();
        // finish releases the first result so the same query object can run the second count.
        count.finish();
        if (!sql::Exec(count, QStringLiteral("SELECT count(*) FROM hash_audit")) || !count.next())
            return false;
        outcome.hashes = count.value(0).toLongLong();
        count.finish();

        // Unequal counts give the verdict without a scan, as 10 rows and 9 hashes give
        // kCountMismatch. Otherwise rows are scanned newest first, and the first missing or
        // differing hash stops the scan with that row's id.
        if (outcome.rows != outcome.hashes) {
            outcome.verdict = AuditCheckResult::Verdict::kCountMismatch;
        } else {
            QSqlQuery rows = sql::NewQuery(db);
            const QString statement =
                QStringLiteral("SELECT A.id, A.action, A.user_id, A.object, A.argument, H.id, H.hash") +
                kListedFrom + " LEFT JOIN hash_audit H ON H.id = A.id\n" + kListedWhere +
                " ORDER BY A.id DESC";
            if (!sql::Exec(rows, statement)) return false;
            while (rows.next()) {
                const int id = rows.value(0).toInt();
                // H.id is NULL when the LEFT JOIN found no hash row for this id.
                if (rows.value(5).isNull()) {
                    outcome.verdict = AuditCheckResult::Verdict::kMissingHash;
                    outcome.id = id;
                    break;
                }
                // The hash is recomputed from the row's stored action, user, object and argument,
                // the same fields RegEvents' records carry.
                const QString computed =
                    audit_hash::RecordHash(rows.value(1).toInt(), rows.value(2).toInt(),
                                           rows.value(3).toString(), rows.value(4).toString());
                const QString stored = rows.value(6).toString();
                if (stored != computed) {
                    outcome.verdict = AuditCheckResult::Verdict::kHashMismatch;
                    outcome.id = id;
                    outcome.stored = stored;
                    outcome.computed = computed;
                    break;
                }
            }
            if (!sql::Ended(rows)) return false;
        }
        // result is only written on success; a failed read leaves the caller's value as it was.
        result = outcome;
        transaction.commit_changes(true);
        return true;
    };
    // kNone runs without the read limit, so a check of a large journal is not cut short.
    if (limit == CheckLimit::kNone) return readers_.Run(Access::kRead, false, check);
    return readers_.RunWithin(readLimit_, Access::kRead, false, check);
}

bool AuditStore::GetInfoLastSelftest(bool& succeeded, QString& date) {
    return readers_.RunWithin(
        readLimit_, Access::kRead, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
            QString newest;
            QString strid;
            if (!NewestEventOf(db, {QStringLiteral("self_test_succeed"), QStringLiteral("self_test_failed")},
                               newest, strid))
                return false;
            date = newest;
            // No self-test row leaves strid empty, so succeeded is false and date empty.
            succeeded = strid == QLatin1String("self_test_succeed");
            transaction.commit_changes(true);
            return true;
        });
}

bool AuditStore::ListAuditEventTypes(QList<std::pair<int, QString>>& types) {
    return connection_.Run(Access::kRead, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        QSqlQuery query = sql::NewQuery(db);
        if (!sql::Exec(query, kListedTypes)) return false;
        QList<std::pair<int, QString>> read;
        while (query.next()) read.append({query.value(0).toInt(), query.value(1).toString()});
        if (!sql::Ended(query)) return false;
        // swap hands the caller the list only when the whole read succeeded.
        types.swap(read);
        transaction.commit_changes(true);
        return true;
    });
}

bool AuditStore::ListAuditSrcNames(QStringList& names) {
    return connection_.Run(Access::kRead, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        // The system's name comes first, then the user names; names is appended to only on
        // success.
        QStringList read(QString::fromUtf8(kSystemName));
        QSqlQuery query = sql::NewQuery(db);
        if (!sql::Exec(query, QStringLiteral("select distinct name\nfrom users;"))) return false;
        if (!sql::AppendTexts(query, read)) return false;
        names.append(read);
        transaction.commit_changes(true);
        return true;
    });
}

bool AuditStore::CheckJournalIntegrityEvent(bool& found) {
    return readers_.RunWithin(
        readLimit_, Access::kRead, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
            QString date;
            QString strid;
            if (!NewestEventOf(db, {QStringLiteral("journal_audit_corrupted")}, date, strid)) return false;
            // Only whether such a row exists matters; an empty strid means none.
            found = !strid.isEmpty();
            transaction.commit_changes(true);
            return true;
        });
}

int AuditStore::GetAuditSize() {
    return readers_.RunWithin(
        readLimit_, Access::kRead, -1, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
            QSqlQuery query = sql::NewQuery(db);
            if (!sql::Exec(query, QStringLiteral("select count(*)\nfrom audit;")) || !query.next()) return -1;
            transaction.commit_changes(true);
            return query.value(0).toInt();
        });
}

bool AuditStore::ClearAuditJournalByTime(int seconds) {
    // A negative age would select every row, the newest included.
    if (seconds < 0) return true;
    qint64 newestOld = -1;
    // The age is local now minus the row's date, in seconds, and the newest id older than
    // `seconds` bounds the trim: if row 30 is the newest row over 86400 seconds old, rows 1 to 30
    // go, whatever their dates.
    if (!TrimBound("select id from audit where (CAST(strftime('%s', datetime('now','localtime')) as integer)"
                   " - CAST(strftime('%s', date) as integer)) > ? order by id desc limit 1;",
                   seconds, newestOld))
        return false;
    // -1 means no row is that old, so nothing is deleted.
    return newestOld < 0 || DeleteAuditInChunks("<=", newestOld);
}

bool AuditStore::ClearAuditJournal(int count) {
    // SQLite reads a negative LIMIT as no limit, which would leave only the newest row.
    if (count <= 0) return true;
    // The (count + 1)-th row in id order, or the newest when there are fewer: every row before it goes. In id
    // order: the date index, which local-time changes put out of id order, must not give it.
    qint64 bound = -1;
    // count 3 with ids 1 to 10: offset 3 gives id 4, and rows 1 to 3 go. count 5 with ids 1 and 2:
    // no row at offset 5, max gives 2, and only row 1 goes. An empty table gives NULL, hence -1.
    if (!TrimBound("select coalesce((select id from audit order by id limit 1 offset ?),"
                   " (select max(id) from audit));",
                   count, bound))
        return false;
    return bound < 0 || DeleteAuditInChunks("<", bound);
}

bool AuditStore::TrimBound(const char* statement, qint64 value, qint64& bound) {
    // Runs as a read on trims_, the same connection the chunk deletes use.
    return trims_.Run(Access::kRead, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        QSqlQuery query = sql::NewQuery(db);
        if (!sql::Prepare(query, statement)) return false;
        query.addBindValue(value);
        if (!sql::Exec(query)) return false;
        bound = query.next() && !query.value(0).isNull() ? query.value(0).toLongLong() : -1;
        // Only the -1 case checks that the result ended rather than failed; a value that was read
        // needs no further check.
        if (bound < 0 && !sql::Ended(query)) return false;
        transaction.commit_changes(true);
        return true;
    });
}

bool AuditStore::DeleteAuditInChunks(const char* op, qint64 bound) {
    // The id of the last row in the next chunk below the bound: with "<", bound 5000 and ids 1 to
    // 4999, the first pass gives 1000, the next 2000 once those rows are gone, and so on.
    const QString chunkEnd =
        QStringLiteral("select max(id) from (select id from audit where id %1 ? order by id limit ?);")
            .arg(QLatin1String(op));
    qint64 deleted = 0;
    for (;;) {
        // start times each chunk's transaction for the pause after it: a chunk that took 30 ms is
        // followed by 30 ms of sleep, one that took 1 ms by kTrimPause's 2 ms.
        const auto start = std::chrono::steady_clock::now();
        const int chunk =
            trims_.Run(Access::kWrite, -1, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
                QSqlQuery end = sql::NewQuery(db);
                if (!sql::Prepare(end, chunkEnd)) return -1;
                sql::Bind(end, {bound, kTrimChunkRows});
                if (!sql::Exec(end) || !end.next()) return -1;
                const QVariant last = end.value(0);
                end.finish();
                // The chunk's rows and every hash up to its last row go together; with no row left, the
                // hashes below the bound that have no row.
                const int rows = last.isNull() ? DeleteAuditRows(db, op, bound)
                                               : DeleteAuditRows(db, "<=", last.toLongLong());
                if (rows < 0) return -1;
                transaction.commit_changes(true);
                return rows;
            });
        // deleted counts only committed chunks, so the log gives the rows this trim removed before
        // it stopped.
        if (chunk < 0) {
            qCWarning(lcServerDb) << "Audit journal trimming stopped after" << deleted << "rows";
            return false;
        }
        deleted += chunk;
        // Chunk 0 comes from the last pass, in which no row was below the bound and only hashes
        // without rows went.
        if (chunk == 0) break;
        // As long again without the file's lock: a writer that waits for it (the event loop's audit rows
        // above all) gets it between two chunks, rather than sleep through the short gaps until its wait runs
        // out.
        std::this_thread::sleep_for(std::max(kTrimPause, std::chrono::steady_clock::now() - start));
    }
    qCDebug(lcServerDb) << "Audit journal rows deleted:" << deleted;
    return true;
}
