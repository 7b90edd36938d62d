#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "backoff_retry.h"

class sqlite_connection_t;

// The engine's audit records on their way into one database file, each with its hash row in the same
// transaction. A record is written at once when the file lets it. One that meets a file locked past the busy
// wait (the server importing a large configuration), or missing, or failing, stays queued: the next write
// takes it first, and a retry of the writer's own takes it after a pause that grows while the failure lasts,
// so the journal gets every record in the order registered. The queue is bounded; a record past the bound,
// or still queued when the engine ends, is logged with its texts and counted, never dropped silently. (The
// server's rows go through its ServerAuditWriter.)
class AuditWriter {
  public:
    struct Record {
        int code = 0;
        std::string object;
        std::string argument;
        std::string hash;
    };
    struct Settings {
        // As long as the server's own writers wait for the file.
        int busyTimeoutMs = 5000;
        size_t maxQueued = 1000;
        std::chrono::milliseconds firstRetryPause{1000};
        std::chrono::milliseconds longestRetryPause{60000};
    };

    AuditWriter(std::string dbFile, Settings settings);
    // Stops the retries; what is still queued is not written.
    ~AuditWriter();
    AuditWriter(const AuditWriter&) = delete;
    AuditWriter& operator=(const AuditWriter&) = delete;

    // The writer of `dbFile` for the rest of the process, with the default settings; never destroyed, as its
    // retries may outlive every caller.
    static AuditWriter& For(const std::string& dbFile);

    // Queues the record behind those still queued and writes them all. True when all are in the journal.
    bool Write(Record record);
    // A last write of what is queued, at the engine's end: a record that still cannot be written is logged
    // with its texts. True when nothing was left.
    bool Finish();

    size_t Queued() const;
    // Records given up so far: the queue was full.
    uint64_t Lost() const;

  private:
    // Writes the queue in one transaction, mutex_ held; on failure the queue stays as it was.
    bool WriteQueued();
    // False with *error set when a statement failed.
    bool Insert(sqlite_connection_t& connection, std::string* error) const;

    const std::string dbFile_;
    const Settings settings_;
    mutable std::mutex mutex_;
    std::deque<Record> queue_;
    uint64_t lost_ = 0;
    std::string lastFailure_;
    BackoffRetry retries_;
};
