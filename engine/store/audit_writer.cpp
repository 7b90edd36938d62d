/*
 * Writes audit records to a SQLite database through a queue guarded by one mutex. Write appends a
 * record and tries to write the whole queue at once. A failed attempt wakes a retry helper that
 * calls WriteQueued again, pausing between firstRetryPause and longestRetryPause while records
 * wait. Each attempt opens its own connection and inserts every queued record with its hash row in
 * one immediate transaction, so the queue is cleared only after all of them committed. Writers are
 * shared per database file through For, and Finish is the last attempt before the end.
 */
#include "audit_writer.h"

#include <sqlite3.h>

#include <exception>
#include <map>

#include "engine_log.h"
#include "event_type.h"
#include "sqlite_connection.h"
#include "sqlite_statement.h"

namespace {
void LogRecord(const char* what, const AuditWriter::Record& record) {
    EngineLog::Error("Audit journal: record %s: %d;%d;%s;%s\n", what, record.code, kSystemUserId,
                     record.object.c_str(), record.argument.c_str());
}
}  // namespace

AuditWriter::AuditWriter(std::string dbFile, Settings settings)
    : dbFile_(std::move(dbFile)),
      settings_(settings),
      retries_(
          mutex_, {settings_.firstRetryPause, settings_.longestRetryPause},
          [this] { return !queue_.empty(); },
          [this](std::unique_lock<std::mutex>&) {
              try {
                  WriteQueued();
              } catch (const std::exception& e) {
                  EngineLog::Error("Audit journal: retry failed: %s\n", e.what());
              }
          }) {}

AuditWriter::~AuditWriter() {
    retries_.Stop();
}

AuditWriter& AuditWriter::For(const std::string& dbFile) {
    static std::mutex registryMutex;
    // The map and the writers are never freed, so a reference returned here stays valid for the
    // life of the process.
    static auto& writers = *new std::map<std::string, AuditWriter*>();
    std::lock_guard<std::mutex> lock(registryMutex);
    AuditWriter*& writer = writers[dbFile];
    if (!writer) writer = new AuditWriter(dbFile, Settings{});
    return *writer;
}

bool AuditWriter::Write(Record record) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A full queue gets one more chance to go first.
    if (queue_.size() >= settings_.maxQueued && !WriteQueued()) {
        ++lost_;
        LogRecord("given up, the queue is full", record);
        EngineLog::Error("Audit journal: %llu records given up so far\n",
                         static_cast<unsigned long long>(lost_));
        return false;
    }
    queue_.push_back(std::move(record));
    // On failure the record stays queued for the retries; false only says it is not written yet.
    if (WriteQueued()) return true;
    retries_.Wake();
    return false;
}

bool AuditWriter::Finish() {
    std::lock_guard<std::mutex> lock(mutex_);
    // What is still unwritten is logged record by record and counted as lost before the queue is
    // emptied.
    if (queue_.empty() || WriteQueued()) return true;
    for (const Record& record : queue_) LogRecord("not written before the end", record);
    lost_ += queue_.size();
    queue_.clear();
    return false;
}

size_t AuditWriter::Queued() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}

uint64_t AuditWriter::Lost() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lost_;
}

bool AuditWriter::WriteQueued() {
    // The busy timeout lets SQLite wait for another writer's lock instead of failing at once.
    sqlite_connection_t connection(dbFile_, settings_.busyTimeoutMs);
    std::string failure;
    if (!connection.IsOpen()) {
        failure = "Can't open database: " + connection.Error();
    } else if (std::string error; !Insert(connection, &error)) {
        failure = "SQL error: " + error;
        // Closing would discard the transaction too; ending it here keeps the file free meanwhile.
        connection.Exec("ROLLBACK TRANSACTION");
    }
    if (failure.empty()) {
        // The recovery line appears only after a failure was logged.
        if (!lastFailure_.empty())
            EngineLog::Info("Audit journal: %zu waiting records written\n", queue_.size());
        queue_.clear();
        lastFailure_.clear();
        return true;
    }
    // Logged once while it lasts: the retries would repeat it every pause.
    if (failure != lastFailure_) {
        EngineLog::Warning("%s\nAudit journal: %zu records kept for the next attempt\n", failure.c_str(),
                           queue_.size());
        lastFailure_ = failure;
    }
    return false;
}

bool AuditWriter::Insert(sqlite_connection_t& connection, std::string* error) const {
    const auto fail = [&] {
        *error = connection.Error();
        return false;
    };
    // The write lock up front: the busy wait then covers the whole wait for it, as in the server's writes.
    if (!connection.Exec("BEGIN IMMEDIATE TRANSACTION")) return fail();
    sqlite3* db = connection.Handle();
    sqlite_statement_t audit(db, "insert into audit(user_id,object,argument,action) values(?,?,?,?);");
    sqlite_statement_t hash(db, "insert into hash_audit(id,hash) values(?,?);");
    for (const Record& record : queue_) {
        // Both statements are reset before rebinding, because they are reused for every queued
        // record.
        audit.Reset();
        hash.Reset();
        audit.Bind(1, kSystemUserId);
        audit.Bind(2, record.object);
        audit.Bind(3, record.argument);
        audit.Bind(4, record.code);
        if (!audit.Run()) return fail();
        // Each hash row is keyed by the rowid just inserted into audit, so the two inserts must
        // stay paired and in this order.
        hash.Bind(1, sqlite3_last_insert_rowid(db));
        hash.Bind(2, record.hash);
        if (!hash.Run()) return fail();
    }
    // A failed commit reports the connection's error, and WriteQueued then rolls the transaction
    // back.
    return connection.Exec("COMMIT TRANSACTION") || fail();
}
