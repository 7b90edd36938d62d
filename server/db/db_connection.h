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
#include "configuration_store.h"
#include "ref_book_store.h"
#include "rule_store.h"
#include "settings_store.h"
#include "sql_connection.h"
#include "sql_reader_pool.h"
#include "user_store.h"

class ServerAuditWriter;

// The server's connection to the configuration and audit database. Every operation runs under the
// connection's mutex inside one transaction that commits only when the operation succeeded, and
// reports through its result: bool, or an int that is -1 on failure, or the empty/not-found value
// stated for it; the reason is logged once. Only two things throw: Connect (std::logic_error) and a
// transaction that cannot begin or commit (std::runtime_error "internal error"), rolled back first.
// The reads of the audit journal that a console waits for, the audit check and the rule names of the
// traffic journal's listing (RuleStore) run on readers of their own (sql_reader_pool_t), each within the read
// limit (but the check at the server's start): WAL lets them read while anyone writes, the long ones never
// hold the short operations of the other requests, and no client's reads hold another's. The server's
// event loop reads the user of every request's session on a connection of its own: no page's work, on
// whichever thread, holds the loop up.
class DbConnection {
  public:
    // Waits this long for a file that the engine has locked.
    static constexpr int kBusyTimeoutMs = 5000;
    // A first write of audit rows waits this long for a file that another connection writes: whoever
    // registers a row goes on soon after (the event loop registers logins), and the writer's retry
    // thread, which waits kBusyTimeoutMs, takes the rows that could not go at once.
    static constexpr int kBriefAuditWaitMs = 200;
    // Audit rows (with their hashes) one trimming transaction deletes at most, so that nobody who writes the
    // file waits long for it.
    static constexpr int kTrimChunkRows = 1000;

    // The process's connection, made on the first call; the program connects it to st::Settings::dbPath_.
    static std::shared_ptr<DbConnection> GetInstance();

    // A connection of its own, for tests that open other files.
    explicit DbConnection(int busyTimeoutMs = kBusyTimeoutMs,
                          std::chrono::milliseconds readLimit = sql_connection_t::kReadLimit);
    virtual ~DbConnection();
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    // Opens the existing database file; never creates it. True, or throws std::logic_error. A second
    // call keeps the file that was opened first.
    bool Connect(const QString& path);
    bool IsConnect();

    // The console accounts (see UserStore), on this connection.
    UserStore& Users() { return users_; }
    // The server's own settings and the network mode (see SettingsStore), on this connection.
    SettingsStore& Settings() { return settings_; }
    // The rules, their links and the rule names of traffic-journal rows (see RuleStore), on this
    // connection and its readers.
    RuleStore& Rules() { return rules_; }
    // The reference books (see RefBookStore), on this connection.
    RefBookStore& RefBooks() { return refBooks_; }
    // The configuration as a whole, changed in one transaction (see ConfigurationStore), on this
    // connection.
    ConfigurationStore& Configuration() { return configuration_; }

    // ---- Audit journal ----
    // The writer that every audit row of this connection goes through (RegisterAuditEvent::RegEvent).
    ServerAuditWriter& Audit() { return *audit_; }
    // Stores the audit rows, each with its hash, in one transaction: all of them or none. It waits
    // kBriefAuditWaitMs or the busy timeout for a file that another connection writes, each on a
    // connection of its own that nothing else uses: audit rows never wait for an operation of this
    // connection, nor it for them. Callers use RegisterAuditEvent::RegEvent.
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

    // ---- Name lists ----
    // Appends "Система" and then the distinct user names.
    bool ListAuditSrcNames(QStringList& names);

  private:
    // The id that a trim's first statement (`statement`, bound to `value`) finds, into `bound`: -1 when it
    // finds none. False when it fails.
    bool TrimBound(const char* statement, qint64 value, qint64& bound);
    // Deletes the rows whose id is `op` ("<" or "<=") `bound`, and their hashes, chunk by chunk.
    bool DeleteAuditInChunks(const char* op, qint64 bound);

    sql_connection_t connection_;
    sql_reader_pool_t readers_;
    sql_connection_t sessionUsers_;
    sql_connection_t auditBrief_;
    sql_connection_t auditPatient_;
    sql_connection_t trims_;
    const std::chrono::milliseconds readLimit_;
    UserStore users_;
    SettingsStore settings_;
    RuleStore rules_;
    RefBookStore refBooks_;
    ConfigurationStore configuration_;
    // Declared last: its retries end before the connection does.
    std::unique_ptr<ServerAuditWriter> audit_;
};
