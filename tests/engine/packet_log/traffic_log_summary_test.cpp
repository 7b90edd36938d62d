#include "traffic_log_summary.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "journal_queue.h"
#include "journal_writer.h"
#include "test_database.h"

namespace {

using namespace std::chrono_literals;
using Clock = TrafficLogSummary::Clock;

const Clock::time_point kStart{};

// One line a minute, only for a minute in which something happened; the counts start again each time.
TEST(TrafficLogSummary, OneLineAMinuteForWhatHappenedInIt) {
    TrafficLogSummary summary(kStart);
    for (int i = 0; i < 3; ++i) summary.CountPacket();
    summary.CountAlert();
    summary.CountJournaled(4);
    summary.CountUnreadable();
    summary.CountQueueFull(7);
    summary.CountOverrun();

    EXPECT_EQ(summary.Due(kStart + 59s), std::nullopt);
    EXPECT_EQ(
        summary.Due(kStart + 61s),
        "Packet log, last 61 s: 3 logged packets and 1 sensor alerts queued, 4 rows journaled; dropped: 1 "
        "unreadable, 7 over the queue limit; NFLOG socket overruns: 1\n");

    // A quiet minute writes nothing, and the next line counts from its end.
    EXPECT_EQ(summary.Due(kStart + 125s), std::nullopt);
    summary.CountJournaled(2);
    EXPECT_EQ(summary.Due(kStart + 150s), std::nullopt);
    EXPECT_EQ(
        summary.Due(kStart + 185s),
        "Packet log, last 60 s: 0 logged packets and 0 sensor alerts queued, 2 rows journaled; dropped: 0 "
        "unreadable, 0 over the queue limit; NFLOG socket overruns: 0\n");
}

// At the engine's stop the part of a minute since the last line is told at once.
TEST(TrafficLogSummary, FlushTellsThePartOfAMinuteAtOnce) {
    TrafficLogSummary summary(kStart);
    EXPECT_EQ(summary.Flush(kStart + 5s), std::nullopt);
    summary.CountPacket();
    summary.CountJournaled(1);
    EXPECT_EQ(
        summary.Flush(kStart + 12s),
        "Packet log, last 7 s: 1 logged packets and 0 sensor alerts queued, 1 rows journaled; dropped: 0 "
        "unreadable, 0 over the queue limit; NFLOG socket overruns: 0\n");
    EXPECT_EQ(summary.Flush(kStart + 13s), std::nullopt);
}

// The writer counts the rows it wrote and the records that the full queue dropped.
TEST(TrafficLogSummary, TheWriterCountsWrittenRowsAndQueueDrops) {
    TestDatabase database;
    JournalQueue queue(2);
    TrafficLogSummary summary(kStart);
    JournalWriter writer(database.JournalPath(), queue, JournalWriter::kBusyTimeoutMs, summary);
    for (uint64_t id = 1; id <= 5; ++id)
        queue.Add(NetRecord{"10.0.0.1:1", "10.0.0.2:2", id, "2024-05-06 07:08:09", 6, 4});
    EXPECT_EQ(writer.WriteBatch(), 2);
    EXPECT_EQ(
        summary.Flush(kStart + 1s),
        "Packet log, last 1 s: 0 logged packets and 0 sensor alerts queued, 2 rows journaled; dropped: 0 "
        "unreadable, 3 over the queue limit; NFLOG socket overruns: 0\n");
}

}  // namespace
