/*
 * Counts arrive lock-free on atomics from any thread. Due and Flush take the mutex, swap each
 * counter to zero and move the period's start to now, so no count is reported twice. A period with
 * nothing counted gives no line but still restarts the period.
 */
#include "traffic_log_summary.h"

TrafficLogSummary::TrafficLogSummary(Clock::time_point start, Clock::duration period)
    : period_(period), start_(start) {}

std::optional<std::string> TrafficLogSummary::Due(Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Before the period is over nothing is taken and the counts keep growing: with 60 s, a call at
    // 59 s returns nothing.
    if (now - start_ < period_) return std::nullopt;
    return TakeLocked(now);
}

std::optional<std::string> TrafficLogSummary::Flush(Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    return TakeLocked(now);
}

std::optional<std::string> TrafficLogSummary::TakeLocked(Clock::time_point now) {
    counts_t taken;
    taken.packets = counts_.packets.exchange(0);
    taken.alerts = counts_.alerts.exchange(0);
    taken.journaled = counts_.journaled.exchange(0);
    taken.unreadable = counts_.unreadable.exchange(0);
    taken.queueFull = counts_.queueFull.exchange(0);
    taken.overruns = counts_.overruns.exchange(0);
    // Elapsed time runs from the last take, so a Flush 20 s after a line reports "last 20 s".
    const Clock::duration elapsed = now - start_;
    start_ = now;
    const bool quiet = taken.packets == 0 && taken.alerts == 0 && taken.journaled == 0 &&
                       taken.unreadable == 0 && taken.queueFull == 0 && taken.overruns == 0;
    if (quiet) return std::nullopt;
    return Line(taken, elapsed);
}

std::string TrafficLogSummary::Line(const counts_t& counts, Clock::duration elapsed) {
    // Truncated to whole seconds: 59.9 s prints 59.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    return "Packet log, last " + std::to_string(seconds) + " s: " + std::to_string(counts.packets) +
           " logged packets and " + std::to_string(counts.alerts) + " sensor alerts queued, " +
           std::to_string(counts.journaled) +
           " rows journaled; dropped: " + std::to_string(counts.unreadable) + " unreadable, " +
           std::to_string(counts.queueFull) +
           " over the queue limit; NFLOG socket overruns: " + std::to_string(counts.overruns) + "\n";
}

namespace traffic_journal {

// Never destroyed: the threads that count are never joined.
TrafficLogSummary& Summary() {
    static TrafficLogSummary& summary = *new TrafficLogSummary;
    return summary;
}

}  // namespace traffic_journal
