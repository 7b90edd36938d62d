#pragma once

#include <QtGlobal>
#include <chrono>
#include <deque>
#include <mutex>

#include "audit_record.h"
#include "backoff_retry.h"

class DbConnection;

// The server's audit rows on their way into the journal, each with its hash row in the same transaction.
// A row is written at once when the database takes it. One that it refuses (a full disk, a file locked past
// the busy wait, a failing file) stays queued: the next write takes it first, and a retry of the writer's own
// takes it after a pause that grows while the failure lasts, so the journal gets every row in the order
// registered. Nobody waits for that: a login goes on whatever the journal does, so that an administrator can
// get in and free space. Every row kept is logged once with its texts, so that a server ended meanwhile loses
// no trace of it; the queue is bounded, and a row past the bound is logged as given up and counted.
class ServerAuditWriter {
  public:
    struct Settings {
        size_t maxQueued = 1000;
        std::chrono::milliseconds firstRetryPause{1000};
        std::chrono::milliseconds longestRetryPause{60000};
    };

    ServerAuditWriter(DbConnection& db, Settings settings);
    // Stops the retries; what is still queued is not written (its texts were logged when it was kept).
    ~ServerAuditWriter();
    ServerAuditWriter(const ServerAuditWriter&) = delete;
    ServerAuditWriter& operator=(const ServerAuditWriter&) = delete;

    // Queues the row behind those still queued and writes them all. True when all are in the journal.
    bool Write(audit_record_t record);

    size_t Queued() const;
    // Rows given up so far: the queue was full.
    quint64 Lost() const;

  private:
    // Writes the queue in one transaction, mutex_ held; on failure the queue stays as it was.
    bool WriteQueued();

    DbConnection& db_;
    const Settings settings_;
    mutable std::mutex mutex_;
    std::deque<audit_record_t> queue_;
    quint64 lost_ = 0;
    bool failing_ = false;
    BackoffRetry retries_;
};
