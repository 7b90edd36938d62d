#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

// What became of the logged packets and the sensor's alerts, told in one log line a minute instead of
// one line per record: how many arrived, how many rows reached the traffic journal, and how many were
// lost on the way. Counted from any thread; the journal writer's thread writes the line.
class TrafficLogSummary {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kPeriod{60};

    struct counts_t {
        uint64_t packets = 0;     // logged packets queued for the journal
        uint64_t alerts = 0;      // sensor alerts queued for the journal
        uint64_t journaled = 0;   // rows written into the journal
        uint64_t unreadable = 0;  // packets and alerts that did not parse
        uint64_t queueFull = 0;   // records dropped because the queue was full
        uint64_t overruns = 0;    // NFLOG socket overruns (the kernel dropped an unknown number)
    };

    explicit TrafficLogSummary(Clock::time_point start = Clock::now(), Clock::duration period = kPeriod);

    void CountPacket() { counts_.packets.fetch_add(1, std::memory_order_relaxed); }
    void CountAlert() { counts_.alerts.fetch_add(1, std::memory_order_relaxed); }
    void CountJournaled(uint64_t rows) { counts_.journaled.fetch_add(rows, std::memory_order_relaxed); }
    void CountUnreadable() { counts_.unreadable.fetch_add(1, std::memory_order_relaxed); }
    void CountQueueFull(uint64_t records) { counts_.queueFull.fetch_add(records, std::memory_order_relaxed); }
    void CountOverrun() { counts_.overruns.fetch_add(1, std::memory_order_relaxed); }

    // Once the period has passed since the last line: the line for that time, or nothing when nothing
    // happened; the counts then start again from zero.
    std::optional<std::string> Due(Clock::time_point now);
    // The line for whatever was counted since the last one, whatever the time: for the engine's stop.
    std::optional<std::string> Flush(Clock::time_point now);

    // "Packet log, last 60 s: ..." for `counts` over `elapsed`.
    static std::string Line(const counts_t& counts, Clock::duration elapsed);

  private:
    struct atomic_counts_t {
        std::atomic<uint64_t> packets{0}, alerts{0}, journaled{0}, unreadable{0}, queueFull{0}, overruns{0};
    };

    std::optional<std::string> TakeLocked(Clock::time_point now);

    const Clock::duration period_;
    std::mutex mutex_;
    Clock::time_point start_;
    atomic_counts_t counts_;
};

namespace traffic_journal {

// The engine's one summary, fed by the packet-log loop, the alert reader and the journal writer.
TrafficLogSummary& Summary();

}  // namespace traffic_journal
