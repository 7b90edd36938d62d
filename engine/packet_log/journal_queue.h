#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "journal_batch.h"
#include "net_record.h"

// Records on their way to the traffic journal. Producers (the packet-log loop, the alert
// reader) append one record at a time; the journal writer takes everything at once and puts
// back what it could not write. The queue is bounded: past the limit the oldest records go, and
// the count of those is kept for the writer to log.
class JournalQueue {
  public:
    // About 160 MB of logged packets: five seconds of a 400,000 packets/s flood while the journal
    // is locked, as long as the writer waits for it.
    static constexpr size_t kDefaultLimit = 2000000;

    explicit JournalQueue(size_t limit = kDefaultLimit) : limit_(limit) {}

    // A record for which no memory could be had is dropped and counted like one past the limit.
    void Add(const NetRecord& record);
    JournalBatch TakeAll();
    // Puts a batch that could not be written back at the front, ahead of newer records.
    void PutBack(JournalBatch batch);

    size_t Size() const;
    // Records dropped so far because the queue was full (or the system out of memory).
    uint64_t Dropped() const;

  private:
    void TrimLocked();

    const size_t limit_;
    mutable std::mutex mutex_;
    JournalBatch records_;
    uint64_t dropped_ = 0;
};

// The engine's one instance of each part of the traffic journal's road (the queue, the summary, the
// writer, the sensor's alert reader), each declared in its part's header and made at first use.
namespace traffic_journal {

// The engine's one queue.
JournalQueue& Queue();

void AddToQueue(uint64_t ruleId, const std::string& src, const std::string& dst, const std::string& timestamp,
                int protocol, int action);

}  // namespace traffic_journal
