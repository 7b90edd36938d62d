#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "traffic_log_summary.h"

class JournalBatch;
class JournalQueue;
class sqlite_connection_t;

// Writes the queued records into the traffic journal, one transaction per pass. A pass that
// cannot write (file missing, locked longer than the busy timeout, disk full) puts its records
// back at the front of the queue, so the next pass writes them first and in their order.
class JournalWriter {
  public:
    // Long enough for the server's trim of the journal, short enough to flush at shutdown.
    static constexpr int kBusyTimeoutMs = 5000;
    // Rows per insert statement. Every run of an insert into a table with AUTOINCREMENT reads and
    // rewrites the table's sequence row and opens its cursors: two thirds of the time of a single-row
    // insert. Spread over 64 rows that bookkeeping costs next to nothing.
    static constexpr size_t kRowsPerInsert = 64;

    // What is written and dropped is counted in `summary`, whose line the writer's thread logs.
    JournalWriter(std::string dbPath, JournalQueue& queue, int busyTimeoutMs = kBusyTimeoutMs,
                  TrafficLogSummary& summary = traffic_journal::Summary());

    // One pass. Returns the number of rows written (0 for an empty queue, which opens no
    // connection), or -1 when the batch was put back. Passes never overlap: a second caller
    // (the shutdown flush) waits for the running one and then writes what is left.
    int WriteBatch();

    // Thread body: a pass every `period` (start to start), forever, and the summary when it is due.
    [[noreturn]] void Run(std::chrono::milliseconds period);

    // The last pass at the engine's stop, then the summary of the time since the last one.
    void Finish();

  private:
    bool Insert(sqlite_connection_t& connection, const JournalBatch& batch);
    void LogDrops();

    const std::string dbPath_;
    JournalQueue& queue_;
    const int busyTimeoutMs_;
    TrafficLogSummary& summary_;
    std::mutex passMutex_;
    uint64_t dropsLogged_ = 0;
};

namespace traffic_journal {

// The writer of the traffic journal fed by the engine's queue.
JournalWriter& Writer();

// Thread body of the journal writer: one pass a second.
[[noreturn]] void DBWriteEvents();

}  // namespace traffic_journal
