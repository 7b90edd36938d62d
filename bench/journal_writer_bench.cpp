// The traffic-journal writer's throughput: one pass over a full second of a 400,000 packets/s flood into an
// empty journal, beside the same rows inserted straight through SQLite in the same run: the strongest plain
// way (prepared statements of the writer's own rows per statement, one transaction, the same pragmas), and
// one row per statement; and the writer into a journal with the indexes by protocol and by action that the
// listing's orders once had, which shows what the shipped journal saves it. Each is run nine times, all of
// them taking turns in random order so that a change in the machine's load weighs on all of them alike;
// bench/run takes the medians.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench_scale.h"
#include "journal_queue.h"
#include "journal_writer.h"
#include "test_database.h"

namespace {

const int64_t kBatch = BenchSize<int64_t>(400000, 20000);

NetRecord Record(int64_t i) {
    return NetRecord{"10.99.0.2:" + std::to_string(1024 + i % 60000),
                     "10.99.0.1:9999",
                     static_cast<uint64_t>(77),
                     "2026-01-02 03:04:05",
                     17,
                     1};
}

constexpr int kRepetitions = 9;

// The writer's batches of state.range(0) records into the journal at `path`.
void WriteBatches(benchmark::State& state, const std::string& path) {
    JournalQueue queue(static_cast<size_t>(state.range(0)));
    JournalWriter writer(path, queue);
    for (auto _ : state) {
        state.PauseTiming();
        for (int64_t i = 0; i < state.range(0); ++i) queue.Add(Record(i));
        state.ResumeTiming();
        if (writer.WriteBatch() != state.range(0)) state.SkipWithError("batch not written");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_JournalWriterBatch(benchmark::State& state) {
    TestDatabase database;
    WriteBatches(state, database.JournalPath());
}
BENCHMARK(BM_JournalWriterBatch)
    ->Arg(kBatch)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(kRepetitions);

// The same batch into a journal with the indexes by protocol and by action that the listing's orders once
// had: what they cost the writer, and what the shipped journal saves.
void BM_JournalWriterBatchWithSortIndexes(benchmark::State& state) {
    TestDatabase database;
    sqlite3* db = nullptr;
    const bool made =
        sqlite3_open_v2(database.JournalPath().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_exec(db,
                     "CREATE INDEX journal_by_protocol ON journal (protocol, timestamp);"
                     "CREATE INDEX journal_by_action ON journal (action, timestamp)",
                     nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    if (!made) {
        state.SkipWithError("the indexes could not be made");
        return;
    }
    WriteBatches(state, database.JournalPath());
}
BENCHMARK(BM_JournalWriterBatchWithSortIndexes)
    ->Arg(kBatch)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(kRepetitions);

std::string InsertStatement(size_t rows) {
    std::string sql = "insert into journal(timestamp,src,dst,rule_id,protocol,action) VALUES ";
    for (size_t row = 0; row < rows; ++row) sql += row == 0 ? "(?,?,?,?,?,?)" : ",(?,?,?,?,?,?)";
    return sql;
}

// Binds `rows` records from `first` to a statement of that many rows and runs it.
bool InsertRows(sqlite3_stmt* insert, const NetRecord* first, size_t rows) {
    int column = 1;
    for (const NetRecord* r = first; r != first + rows; ++r) {
        sqlite3_bind_text(insert, column++, r->timestamp.c_str(), static_cast<int>(r->timestamp.size()),
                          SQLITE_STATIC);
        sqlite3_bind_text(insert, column++, r->src.c_str(), static_cast<int>(r->src.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, column++, r->dst.c_str(), static_cast<int>(r->dst.size()), SQLITE_STATIC);
        sqlite3_bind_int64(insert, column++, static_cast<sqlite3_int64>(r->rule_id));
        sqlite3_bind_int(insert, column++, r->protocol);
        sqlite3_bind_int(insert, column++, r->action);
    }
    return sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
}

// The same rows straight through SQLite from records already in memory, `range(1)` rows per statement (and
// one statement for the rest), on a connection of one thread, in one transaction, with the writer's pragmas.
void BM_RawSqliteInsert(benchmark::State& state) {
    TestDatabase database;
    std::vector<NetRecord> records;
    for (int64_t i = 0; i < state.range(0); ++i) records.push_back(Record(i));
    const size_t perStatement = static_cast<size_t>(state.range(1));
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_stmt* full = nullptr;
        sqlite3_stmt* rest = nullptr;
        const size_t restRows = records.size() % perStatement;
        bool ok =
            sqlite3_open_v2(database.JournalPath().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            nullptr) == SQLITE_OK &&
            sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, "PRAGMA temp_store=MEMORY", nullptr, nullptr, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db, InsertStatement(perStatement).c_str(), -1, &full, nullptr) == SQLITE_OK &&
            (restRows == 0 ||
             sqlite3_prepare_v2(db, InsertStatement(restRows).c_str(), -1, &rest, nullptr) == SQLITE_OK);
        size_t done = 0;
        for (; ok && records.size() - done >= perStatement; done += perStatement)
            ok = InsertRows(full, records.data() + done, perStatement);
        ok = ok && (restRows == 0 || InsertRows(rest, records.data() + done, restRows));
        sqlite3_finalize(full);
        sqlite3_finalize(rest);
        ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        if (!ok) state.SkipWithError("raw insert failed");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RawSqliteInsert)
    ->Args({kBatch, static_cast<int64_t>(JournalWriter::kRowsPerInsert)})
    ->Args({kBatch, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(kRepetitions);

}  // namespace

// The runs take turns in random order unless the command line says otherwise.
int main(int argc, char** argv) {
    char interleaved[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> arguments(argv, argv + argc);
    arguments.insert(arguments.begin() + 1, interleaved);
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
