// The traffic-journal writer's throughput: one pass over a full second of a 400,000 packets/s flood, beside the
// same rows inserted straight through SQLite (one prepared statement, one transaction) in the same run.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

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

void BM_JournalWriterBatch(benchmark::State& state) {
    TestDatabase database;
    JournalQueue queue(static_cast<size_t>(state.range(0)));
    JournalWriter writer(database.JournalPath(), queue);
    for (auto _ : state) {
        state.PauseTiming();
        for (int64_t i = 0; i < state.range(0); ++i) queue.Add(Record(i));
        state.ResumeTiming();
        if (writer.WriteBatch() != state.range(0)) state.SkipWithError("batch not written");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_JournalWriterBatch)->Arg(kBatch)->Unit(benchmark::kMillisecond)->Iterations(5);

// The reference: the same rows, the same statement and durability, straight through SQLite.
void BM_RawSqliteInsert(benchmark::State& state) {
    TestDatabase database;
    std::vector<NetRecord> records;
    for (int64_t i = 0; i < state.range(0); ++i) records.push_back(Record(i));
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_stmt* insert = nullptr;
        bool ok = sqlite3_open_v2(database.JournalPath().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
                      SQLITE_OK &&
                  sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) == SQLITE_OK &&
                  sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK &&
                  sqlite3_prepare_v2(db,
                                     "insert into journal(timestamp,src,dst,rule_id,protocol,action) "
                                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                                     -1, &insert, nullptr) == SQLITE_OK;
        for (size_t i = 0; ok && i < records.size(); ++i) {
            const NetRecord& r = records[i];
            sqlite3_bind_text(insert, 1, r.timestamp.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 2, r.src.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 3, r.dst.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int64(insert, 4, static_cast<sqlite3_int64>(r.rule_id));
            sqlite3_bind_int(insert, 5, r.protocol);
            sqlite3_bind_int(insert, 6, r.action);
            ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
        }
        sqlite3_finalize(insert);
        ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        if (!ok) state.SkipWithError("raw insert failed");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RawSqliteInsert)->Arg(kBatch)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
