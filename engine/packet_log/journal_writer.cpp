#include "journal_writer.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <thread>

#include "engine_log.h"
#include "flood_thread.h"
#include "journal_batch.h"
#include "journal_queue.h"
#include "meeting_points.h"
#include "sqlite_connection.h"
#include "sqlite_statement.h"

namespace {
constexpr const char* kJournalFile = meeting_points::kTrafficJournal;
constexpr auto kWritePeriod = std::chrono::seconds(1);
constexpr int kColumns = 6;

std::string InsertStatement(size_t rows) {
    std::string sql = "insert into journal(timestamp,src,dst,rule_id,protocol,action) VALUES ";
    for (size_t row = 0; row < rows; ++row) sql += row == 0 ? "(?,?,?,?,?,?)" : ",(?,?,?,?,?,?)";
    return sql;
}

}  // namespace

JournalWriter::JournalWriter(std::string dbPath, JournalQueue& queue, int busyTimeoutMs,
                             TrafficLogSummary& summary)
    : dbPath_(std::move(dbPath)), queue_(queue), busyTimeoutMs_(busyTimeoutMs), summary_(summary) {}

int JournalWriter::WriteBatch() {
    std::lock_guard<std::mutex> pass(passMutex_);
    LogDrops();
    JournalBatch batch = queue_.TakeAll();
    if (batch.Empty()) return 0;

    sqlite_connection_t connection(dbPath_, busyTimeoutMs_);
    bool written = false;
    if (!connection.IsOpen()) {
        EngineLog::Error("Can't open database: %s\n", connection.Error().c_str());
        EngineLog::Error("Critical error: db is not opened!!!\n");
    } else {
        written = Insert(connection, batch);
    }
    if (!written) {
        EngineLog::Warning("Traffic journal: %zu records kept for the next attempt\n", batch.Size());
        queue_.PutBack(std::move(batch));
        return -1;
    }
    summary_.CountJournaled(batch.Size());
    return static_cast<int>(batch.Size());
}

bool JournalWriter::Insert(sqlite_connection_t& connection, const JournalBatch& batch) {
    // The file stays in the WAL mode it is shipped in, so the server reads while we write.
    connection.Exec("PRAGMA synchronous=NORMAL");
    connection.Exec("PRAGMA temp_store=MEMORY");
    // Take the write lock up front: the busy timeout then covers the whole wait for it.
    if (!connection.Exec("BEGIN IMMEDIATE TRANSACTION")) {
        EngineLog::Error("Error bulk insert: %s\n", connection.Error().c_str());
        return false;
    }
    {
        // Full statements of kRowsPerInsert rows, then one for the rest: at most two are prepared.
        std::optional<sqlite_statement_t> insert;
        size_t preparedRows = 0;
        JournalBatch::Iterator record = batch.begin();
        for (size_t left = batch.Size(); left > 0;) {
            const size_t rows = std::min(left, kRowsPerInsert);
            if (rows != preparedRows) {
                insert.emplace(connection.Handle(), InsertStatement(rows));
                preparedRows = rows;
            }
            for (int first = 1; first <= static_cast<int>(rows) * kColumns; first += kColumns, ++record) {
                // The batch outlives every step: its texts need not be copied.
                const NetRecordView row = *record;
                insert->BindView(first, row.timestamp);
                insert->BindView(first + 1, row.src);
                insert->BindView(first + 2, row.dst);
                insert->Bind(first + 3, static_cast<int64_t>(row.rule_id));
                insert->Bind(first + 4, row.protocol);
                insert->Bind(first + 5, row.action);
            }
            if (!insert->Run()) {
                EngineLog::Error("Commit Failed! %s\n", connection.Error().c_str());
                insert.reset();
                connection.Exec("ROLLBACK TRANSACTION");
                return false;
            }
            // Every parameter is bound again before the next run.
            insert->Rewind();
            left -= rows;
        }
    }
    if (!connection.Exec("COMMIT TRANSACTION")) {
        EngineLog::Error("Error bulk insert: %s\n", connection.Error().c_str());
        connection.Exec("ROLLBACK TRANSACTION");
        return false;
    }
    return true;
}

void JournalWriter::LogDrops() {
    const uint64_t dropped = queue_.Dropped();
    if (dropped == dropsLogged_) return;
    EngineLog::Error("Traffic journal queue full: %llu records dropped (%llu in all)\n",
                     static_cast<unsigned long long>(dropped - dropsLogged_),
                     static_cast<unsigned long long>(dropped));
    summary_.CountQueueFull(dropped - dropsLogged_);
    dropsLogged_ = dropped;
}

void JournalWriter::Run(std::chrono::milliseconds period) {
    flood_thread::Enter("journal writer");
    // One pass per period, counted from start to start: a pass that took long (a flood, a busy
    // file) is followed at once by the next, so the queue never grows for lack of passes.
    auto next = std::chrono::steady_clock::now();
    for (;;) {
        next += period;
        try {
            WriteBatch();
        } catch (const std::exception& e) {
            EngineLog::Error("Traffic journal: pass failed: %s\n", e.what());
        }
        const auto now = std::chrono::steady_clock::now();
        if (const std::optional<std::string> line = summary_.Due(now)) EngineLog::Info("%s", line->c_str());
        if (now < next) {
            std::this_thread::sleep_until(next);
        } else {
            next = now;
        }
    }
}

void JournalWriter::Finish() {
    WriteBatch();
    if (const std::optional<std::string> line = summary_.Flush(std::chrono::steady_clock::now())) {
        EngineLog::Info("%s", line->c_str());
    }
}

namespace traffic_journal {

// Never destroyed: its thread is never joined.
JournalWriter& Writer() {
    static JournalWriter& writer = *new JournalWriter(kJournalFile, Queue());
    return writer;
}

void DBWriteEvents() {
    Writer().Run(kWritePeriod);
}

}  // namespace traffic_journal
