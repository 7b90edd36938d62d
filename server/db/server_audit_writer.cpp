/*
 * Writes audit records to the store without making callers wait long. Write tries a brief insert
 * only when the queue held nothing else; otherwise, or when that insert fails, it keeps the record
 * and wakes retries_. retries_ is given mutex_, the pause bounds, a test of whether records are
 * kept, and Retry, which writes the queue in order with a patient wait. mutex_ guards queue_ and
 * lost_; once maxQueued records are kept, new ones are dropped and counted.
 */
#include "server_audit_writer.h"

#include <exception>

#include "audit_store.h"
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

ServerAuditWriter::ServerAuditWriter(AuditStore& store, Settings settings)
    : store_(store),
      settings_(settings),
      retries_(
          mutex_, {settings_.firstRetryPause, settings_.longestRetryPause},
          [this] { return !queue_.empty(); }, [this](std::unique_lock<std::mutex>& held) { Retry(held); }) {}

ServerAuditWriter::~ServerAuditWriter() {
    // Retries are stopped before the count of records that stay unwritten is taken.
    retries_.Stop();
    std::lock_guard<std::mutex> lock(mutex_);
    if (!queue_.empty())
        qCWarning(lcServerDb).noquote() << "Audit journal: " + QString::number(queue_.size()) +
                                               " kept records not written before the end";
}

bool ServerAuditWriter::Write(audit_record_t record) {
    std::lock_guard<std::mutex> lock(mutex_);
    // When the queue is full the new record is the one dropped; the kept ones stay in order, and
    // the caller gets false.
    if (queue_.size() >= settings_.maxQueued) {
        ++lost_;
        LogRecord("given up, the queue is full", record);
        qCWarning(lcServerDb).noquote()
            << "Audit journal: " + QString::number(lost_) + " records given up so far";
        return false;
    }
    queue_.push_back(std::move(record));
    // Rows kept before this one go first, and only the retries write them: a caller never waits for a
    // file that has already made someone wait.
    if (queue_.size() == 1 && Insert(queue_, AuditWait::kBriefly)) {
        // The queue held only this record, so clearing it removes exactly the record just written.
        queue_.clear();
        return true;
    }
    LogRecord("kept for a later write", queue_.back());
    // False tells the caller the record is not written yet, though a retry may write it later.
    retries_.Wake();
    return false;
}

size_t ServerAuditWriter::Queued() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}

quint64 ServerAuditWriter::Lost() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lost_;
}

void ServerAuditWriter::Retry(std::unique_lock<std::mutex>& held) {
    while (!queue_.empty()) {
        // Only this thread takes rows off the queue, and Write only adds behind them: the copy is still
        // its front when the write is done.
        const std::deque<audit_record_t> batch = queue_;
        // The lock is released for the patient insert, so Write can keep adding records behind the
        // batch meanwhile.
        held.unlock();
        const bool written = Insert(batch, AuditWait::kPatiently);
        held.lock();
        // On failure the whole batch stays queued and Retry returns, leaving the next attempt to
        // retries_.
        if (!written) return;
        // Exactly the batch's records are erased from the front; records added meanwhile stay, and
        // the loop writes them next.
        queue_.erase(queue_.begin(), queue_.begin() + batch.size());
        qCWarning(lcServerDb).noquote()
            << "Audit journal: " + QString::number(batch.size()) + " kept records written";
    }
}

bool ServerAuditWriter::Insert(const std::deque<audit_record_t>& records, AuditWait wait) {
    try {
        // An exception from the store counts as a failed insert, so the records stay kept rather
        // than being lost.
        return store_.RegEvents(records, wait);
    } catch (const std::exception& e) {
        qCWarning(lcServerDb).noquote() << "Audit journal: " + QString::fromLocal8Bit(e.what());
    }
    return false;
}
