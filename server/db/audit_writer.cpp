/*
 * Queues audit records and writes the whole queue through DbConnection::RegEvents, under one mutex
 * that Write, the counters and the retry thread share. A Write tries the queue at once. When that
 * fails, the record stays queued, and one retry thread, started on the first failure, tries again
 * after growing pauses. A full queue that still cannot be written loses the new record instead,
 * counted in lost_.
 */
#include "audit_writer.h"

#include <algorithm>
#include <exception>

#include "db_connection.h"
#include "server_log.h"

namespace {

void LogRecord(const char* what, const audit_record_t& record) {
    qCWarning(lcServerDb).noquote() << QStringLiteral("Audit journal: record %1: %2;%3;%4;%5")
                                           .arg(QLatin1String(what))
                                           .arg(record.code)
                                           .arg(record.userId)
                                           .arg(record.object, record.argument);
}

}  // namespace

AuditWriter::AuditWriter(DbConnection& db, Settings settings) : db_(db), settings_(settings) {}

// Records still queued are logged by count and dropped; stopping_, set under the lock, ends the
// retry loop, which the join waits for.
AuditWriter::~AuditWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        if (!queue_.empty())
            qCWarning(lcServerDb).noquote() << "Audit journal: " + QString::number(queue_.size()) +
                                                   " kept records not written before the end";
    }
    wake_.notify_all();
    if (retries_.joinable()) retries_.join();
}

bool AuditWriter::Write(audit_record_t record) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A full queue gets one more chance to go first.
    if (queue_.size() >= settings_.maxQueued && !WriteQueued()) {
        ++lost_;
        LogRecord("given up, the queue is full", record);
        qCWarning(lcServerDb).noquote()
            << "Audit journal: " + QString::number(lost_) + " records given up so far";
        return false;
    }
    queue_.push_back(std::move(record));
    if (WriteQueued()) return true;
    // A false return tells the caller the record is kept for later, not written.
    LogRecord("kept for a later write", queue_.back());
    StartRetries();
    return false;
}

size_t AuditWriter::Queued() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}

quint64 AuditWriter::Lost() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lost_;
}

// Called with mutex_ held; an exception from RegEvents counts as a failure. Only a success clears
// the queue, so a failure keeps every record for the next try.
bool AuditWriter::WriteQueued() {
    bool written = false;
    try {
        written = db_.RegEvents(queue_);
    } catch (const std::exception& e) {
        qCWarning(lcServerDb).noquote() << "Audit journal: " + QString::fromLocal8Bit(e.what());
    }
    if (!written) {
        failing_ = true;
        return false;
    }
    if (failing_)
        qCWarning(lcServerDb).noquote()
            << "Audit journal: " + QString::number(queue_.size()) + " kept records written";
    failing_ = false;
    queue_.clear();
    return true;
}

void AuditWriter::StartRetries() {
    // The thread is started once and then waits on wake_; the notify wakes it if it is already
    // waiting for records.
    if (!retries_.joinable()) retries_ = std::thread(&AuditWriter::Retry, this);
    wake_.notify_all();
}

void AuditWriter::Retry() {
    std::unique_lock<std::mutex> lock(mutex_);
    std::chrono::milliseconds pause{0};
    while (!stopping_) {
        if (queue_.empty()) {
            pause = std::chrono::milliseconds(0);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            continue;
        }
        // Pauses double from firstRetryPause up to longestRetryPause: 100 and 1000 ms would give
        // 100, 200, 400, 800, 1000 ms. An emptied queue resets them.
        pause =
            pause.count() == 0 ? settings_.firstRetryPause : std::min(2 * pause, settings_.longestRetryPause);
        // Only stopping_ cuts a pause short; a new Write's notify does not.
        if (wake_.wait_for(lock, pause, [this] { return stopping_; })) break;
        // A Write may have emptied the queue while the wait released the lock.
        if (!queue_.empty()) WriteQueued();
    }
}
