#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <deque>
#include <memory>
#include <utility>

#include "audit_check_result.h"
#include "audit_event_value.h"
#include "audit_record.h"
#include "sql_connection.h"

class ServerAuditWriter;
class sql_reader_pool_t;

// The audit journal: its rows with their hashes, the listing and the check of them, and the trims that
// keep it within its limits. Every operation runs in one transaction and reports as DbConnection's
// operations do. The rows are written, and the journal trimmed, on connections of the store's own, so that
// audit rows never wait for an operation of the configuration connection, nor it for them; the reads that
// a console waits for and the check run on the readers that DbConnection shares, within the read limit (but
// the check at the server's start).
class AuditStore {
  public:
    // A first write of audit rows waits this long for a file that another connection writes: whoever
    // registers a row goes on soon after (the event loop registers logins), and the writer's retry
    // thread, which waits the busy timeout, takes the rows that could not go at once.
    static constexpr int kBriefAuditWaitMs = 200;
    // Audit rows (with their hashes) one trimming transaction deletes at most, so that nobody who writes the
    // file waits long for it.
    static constexpr int kTrimChunkRows = 1000;

    // `connection` is the configuration connection that the other stores share; `readers` the readers that
    // DbConnection shares, each read on them within `readLimit`. The store's own connections wait
    // `busyTimeoutMs` for a locked file (the first write of a row no longer than kBriefAuditWaitMs).
    AuditStore(sql_connection_t& connection, sql_reader_pool_t& readers, int busyTimeoutMs,
               std::chrono::milliseconds readLimit);
    ~AuditStore();
    AuditStore(const AuditStore&) = delete;
    AuditStore& operator=(const AuditStore&) = delete;

    // Opens the store's own connections on the existing file, as sql_connection_t::Open (which throws).
    void Open(const QString& path);

    // The writer that every audit row of this store goes through (RegisterAuditEvent::RegEvent).
    ServerAuditWriter& Writer() { return *writer_; }

    // Stores the audit rows, each with its hash, in one transaction: all of them or none. It waits
    // kBriefAuditWaitMs or the busy timeout for a file that another connection writes, each on a
    // connection of its own that nothing else uses. Callers use RegisterAuditEvent::RegEvent.
    bool RegEvents(const std::deque<audit_record_t>& records, AuditWait wait);
    // Appends the rows that pass the filters: eventCode 0 = any; user "Система" = the system's rows,
    // another name = that user's rows, empty = anyone; dateFrom < date < dateTo when both are given;
    // fromId < id when fromId > 0; id <= toId when toId > 0; search = user name, object, argument or
    // event description containing the text. sort: 0/1 date desc/asc, 2/3 event description, 4/5 user
    // name, 6/7 object, anything else id descending. limit <= 0: no limit. Every value is bound.
    bool GetAuditJournal(QList<AuditEventValue>& events, int limit, int fromId, int toId, int eventCode,
                         const QString& search, const QString& user, const QString& dateFrom,
                         const QString& dateTo, int sort);
    // The event types that the journal lists rows of (a code above 0, with a category), by code: the code
    // and the description that the rows carry.
    bool ListAuditEventTypes(QList<std::pair<int, QString>>& types);
    // Appends "Система" and then the distinct user names.
    bool ListAuditSrcNames(QStringList& names);
    // How long the audit check may read: kNone only at the server's start, before any client is served
    // (a limit there would keep a server with a large journal from starting); kReadLimit for a request.
    enum class CheckLimit { kNone, kReadLimit };
    // Checks every listed row against hash_audit in one read transaction, one row in memory at a time,
    // so that rows the engine commits meanwhile are neither half seen nor reported as corruption.
    // False only when the journal could not be read (in time); the verdict is in `result`.
    bool CheckAuditJournal(AuditCheckResult& result, CheckLimit limit);
    // The newest self-test row: its date and whether it passed; no such row gives false and "".
    bool GetInfoLastSelftest(bool& succeeded, QString& date);
    // Whether the journal records an audit-journal corruption event.
    bool CheckJournalIntegrityEvent(bool& found);
    // The number of rows; -1 on failure. On a reader, within the read limit: counting a large journal for
    // the cleaner holds none of the other requests' operations.
    int GetAuditSize();
    // The trims run on a connection of their own, chunk by chunk, each chunk the rows of an id range and
    // their hashes in a transaction of its own, and a pause as long as the chunk took after it: no other
    // operation waits for a trim, a writer of the file waits for one chunk at most, and a trim ended
    // part-way (a failure, a kill) leaves every row with its hash. A failure part-way keeps the chunks
    // already deleted and gives false.

    // Deletes every row (and hash) up to the newest row older than `seconds`.
    bool ClearAuditJournalByTime(int seconds);
    // Deletes the `count` oldest rows and their hashes; when the journal holds no more than `count`
    // rows, all but the newest go.
    bool ClearAuditJournal(int count);

  private:
    // The id that a trim's first statement (`statement`, bound to `value`) finds, into `bound`: -1 when it
    // finds none. False when it fails.
    bool TrimBound(const char* statement, qint64 value, qint64& bound);
    // Deletes the rows whose id is `op` ("<" or "<=") `bound`, and their hashes, chunk by chunk.
    bool DeleteAuditInChunks(const char* op, qint64 bound);

    sql_connection_t& connection_;
    sql_reader_pool_t& readers_;
    const std::chrono::milliseconds readLimit_;
    sql_connection_t auditBrief_;
    sql_connection_t auditPatient_;
    sql_connection_t trims_;
    // Declared last: its retries end before the connections they write on do.
    std::unique_ptr<ServerAuditWriter> writer_;
};
