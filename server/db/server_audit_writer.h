#pragma once

#include <QtGlobal>
#include <chrono>
#include <deque>
#include <mutex>

#include "audit_record.h"
#include "backoff_retry.h"

class AuditStore;

// The server's audit rows on their way into the journal, each with its hash row in the same transaction.
// A row is written at once when the database takes it within a brief wait. One that it refuses (a full
// disk, a file another process or connection holds, a failing file) stays queued, and so does every row
// registered behind it: a retry of the writer's own takes them, in the order registered, after a pause that
// grows while the failure lasts, waiting for the file as long as the busy timeout with nothing of the
// caller's held. Nobody waits for that: a login goes on whatever the journal does, so that an administrator
// can get in and free space, and a file locked for long never holds the event loop. Every row kept is
// logged once with its texts, so that a server ended meanwhile loses no trace of it; the queue is bounded,
// and a row past the bound is logged as given up and counted.
class ServerAuditWriter {
  public:
    struct Settings {
        size_t maxQueued = 1000;
        std::chrono::milliseconds firstRetryPause{1000};
        std::chrono::milliseconds longestRetryPause{60000};
    };

    ServerAuditWriter(AuditStore& store, Settings settings);
    // Stops the retries (a write under way ends first); what is still queued is not written (its texts
    // were logged when it was kept).
    ~ServerAuditWriter();
    ServerAuditWriter(const ServerAuditWriter&) = delete;
    ServerAuditWriter& operator=(const ServerAuditWriter&) = delete;

    // Writes the row at once when no row is queued before it; otherwise queues it behind them for the
    // retries. True when it is in the journal.
    bool Write(audit_record_t record);

    size_t Queued() const;
    // Rows given up so far: the queue was full.
    quint64 Lost() const;

  private:
    // The retry thread's attempt, mutex_ held on entry and on return: writes what is queued, releasing
    // mutex_ while it waits for the file; rows queued meanwhile follow in the same attempt.
    void Retry(std::unique_lock<std::mutex>& held);
    // Writes the rows in one transaction; false, logged, when the database refused them.
    bool Insert(const std::deque<audit_record_t>& records, AuditWait wait);

    AuditStore& store_;
    const Settings settings_;
    mutable std::mutex mutex_;
    std::deque<audit_record_t> queue_;
    quint64 lost_ = 0;
    BackoffRetry retries_;
};
