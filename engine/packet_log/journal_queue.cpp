/*
 * Guards one JournalBatch with mutex_. Add copies a record into it, TakeAll swaps the whole batch
 * out, and PutBack prepends a returned batch. TrimLocked, called with the lock held, drops the
 * oldest records past limit_ and counts each one in dropped_.
 */
#include "journal_queue.h"

#include <utility>

void JournalQueue::Add(const NetRecord& record) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A record that could not be stored counts as a drop. The trim is skipped because the batch
    // did not grow.
    if (!records_.Append(record)) {
        ++dropped_;
        return;
    }
    TrimLocked();
}

JournalBatch JournalQueue::TakeAll() {
    JournalBatch taken;
    std::lock_guard<std::mutex> lock(mutex_);
    std::swap(taken, records_);
    return taken;
}

void JournalQueue::PutBack(JournalBatch batch) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returned records sit in front, so the trim drops them before any newer record.
    records_.Prepend(std::move(batch));
    TrimLocked();
}

size_t JournalQueue::Size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return records_.Size();
}

uint64_t JournalQueue::Dropped() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dropped_;
}

void JournalQueue::TrimLocked() {
    while (records_.Size() > limit_) {
        records_.DropOldest();
        ++dropped_;
    }
}

namespace traffic_journal {

// Never destroyed: the threads that use it are never joined.
JournalQueue& Queue() {
    static JournalQueue& queue = *new JournalQueue;
    return queue;
}

void AddToQueue(uint64_t ruleId, const std::string& src, const std::string& dst, const std::string& timestamp,
                int protocol, int action) {
    Queue().Add(NetRecord{src, dst, ruleId, timestamp, protocol, action});
}

}  // namespace traffic_journal
