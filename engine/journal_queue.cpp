/*
 * Keeps a bounded, mutex-guarded deque of NetRecord values. Add and PutBack put records in, then
 * trim the oldest past limit_ and count each one dropped. TakeAll empties the deque in one step.
 * TrimLocked expects mutex_ to be held already.
 */
#include "journal_queue.h"

#include <iterator>

void JournalQueue::Add(NetRecord record) {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.push_back(std::move(record));
    TrimLocked();
}

std::deque<NetRecord> JournalQueue::TakeAll() {
    std::deque<NetRecord> taken;
    std::lock_guard<std::mutex> lock(mutex_);
    // The swap hands every record to the caller without copying and leaves records_ empty for the
    // producers.
    taken.swap(records_);
    return taken;
}

void JournalQueue::PutBack(std::deque<NetRecord> batch) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Newer records are moved in behind the returned batch, so the batch goes back to the front
    // and is trimmed first.
    batch.insert(batch.end(), std::make_move_iterator(records_.begin()), std::make_move_iterator(records_.end()));
    records_.swap(batch);
    TrimLocked();
}

size_t JournalQueue::Size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return records_.size();
}

uint64_t JournalQueue::Dropped() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dropped_;
}

void JournalQueue::TrimLocked() {
    while (records_.size() > limit_) {
        records_.pop_front();
        ++dropped_;
    }
}

namespace net_logger {

// Never destroyed: the threads that use it are never joined.
JournalQueue& Queue() {
    static JournalQueue& queue = *new JournalQueue;
    return queue;
}

void AddToQueue(uint64_t ruleId, const std::string& src, const std::string& dst, const std::string& timestamp,
                int protocol, int action) {
    Queue().Add(NetRecord{src, dst, ruleId, timestamp, protocol, action});
}

}  // namespace net_logger
