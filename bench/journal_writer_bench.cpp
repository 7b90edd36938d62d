// The traffic-journal writer's throughput: one pass over a full second of a heavy packet flood.
#include <benchmark/benchmark.h>

#include <string>

#include "journal_queue.h"
#include "journal_writer.h"
#include "test_database.h"

namespace {

void BM_JournalWriterBatch(benchmark::State& state) {
    TestDatabase database;
    JournalQueue queue(static_cast<size_t>(state.range(0)));
    JournalWriter writer(database.JournalPath(), queue);
    for (auto _ : state) {
        state.PauseTiming();
        for (int64_t i = 0; i < state.range(0); ++i) {
            queue.Add(NetRecord{"10.99.0.2:" + std::to_string(1024 + i % 60000), "10.99.0.1:9999",
                                static_cast<uint64_t>(77), "2026-01-02 03:04:05", 17, 1});
        }
        state.ResumeTiming();
        if (writer.WriteBatch() != state.range(0)) state.SkipWithError("batch not written");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_JournalWriterBatch)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
