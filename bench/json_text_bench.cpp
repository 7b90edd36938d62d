// The check that JSON from another program passes before Qt's reader, on the largest data a logged-in
// client may send (16 MiB): one object of many keys, objects nested as deep as the text allows, the rows of
// a large answer. Beside it, measured in the same run, Qt's own reader of the same text. The
// check's peak heap is counted by this program's own operator new, which every allocation of the check
// goes through (Qt's containers allocate with malloc and are not counted).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QByteArray>
#include <QJsonDocument>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "bench_scale.h"
#include "json_text.h"

namespace {

std::atomic<size_t> heapInUse{0};
std::atomic<size_t> heapPeak{0};

void* Allocate(size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    const size_t now = heapInUse += malloc_usable_size(block);
    size_t peak = heapPeak.load();
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
    }
    return block;
}

void Free(void* block) {
    if (block == nullptr) return;
    heapInUse -= malloc_usable_size(block);
    std::free(block);
}

const size_t kTextSize = BenchSize<size_t>(16u << 20, 1u << 20);

enum shape_t { kManyKeys, kDeepObjects, kAnswerRows };

struct text_t {
    QByteArray bytes;
    std::string label;
};

std::string Grouped(int n) {
    std::string digits = std::to_string(n);
    for (int i = int(digits.size()) - 3; i > 0; i -= 3) digits.insert(size_t(i), ",");
    return digits;
}

text_t Text(int shape) {
    QByteArray text;
    text.reserve(int(kTextSize) + 64);
    int count = 0;
    switch (shape) {
        case kManyKeys:
            text = "{";
            while (size_t(text.size()) + 16 < kTextSize)
                text += "\"k" + QByteArray::number(count++) + "\":0,";
            text += "\"last\":0}";
            return {text, Grouped(count) + " keys in one object"};
        case kDeepObjects:
            count = int(kTextSize / 6);
            text = QByteArray("{\"a\":").repeated(count) + "0" + QByteArray(count, '}');
            return {text, Grouped(count) + " objects nested"};
        default:
            text = "{\"success\":true,\"rules\":[";
            while (size_t(text.size()) + 128 < kTextSize) {
                const QByteArray id = QByteArray::number(++count);
                text += "{\"id\":" + id + ",\"name\":\"Правило " + id +
                        "\",\"action\":\"DROP\",\"enabled\":true,\"src\":[1,2],\"dst\":[]},";
            }
            text += "{}]}";
            return {text, Grouped(count) + " rows of an answer"};
    }
}

void Label(benchmark::State& state, const text_t& text) {
    state.SetLabel(text.label);
    state.SetBytesProcessed(int64_t(state.iterations()) * text.bytes.size());
    state.counters["text_bytes"] = double(text.bytes.size());
}

void BM_JsonCheck(benchmark::State& state) {
    const text_t text = Text(int(state.range(0)));
    const std::string_view view(text.bytes.constData(), size_t(text.bytes.size()));
    heapPeak = heapInUse.load();
    const size_t before = heapInUse;
    bool accepted = false;
    for (auto _ : state) {
        accepted = json_text::IsUnambiguous(view);
        benchmark::DoNotOptimize(accepted);
    }
    Label(state, text);
    state.counters["accepted"] = accepted;
    state.counters["peak_heap_kB"] = double(heapPeak - before) / 1024;
}

void BM_QtReader(benchmark::State& state) {
    const text_t text = Text(int(state.range(0)));
    bool read = false;
    for (auto _ : state) {
        const QJsonDocument document = QJsonDocument::fromJson(text.bytes);
        read = !document.isNull();
        benchmark::DoNotOptimize(read);
    }
    Label(state, text);
    state.counters["read"] = read;
}

BENCHMARK(BM_JsonCheck)->DenseRange(kManyKeys, kAnswerRows)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QtReader)->DenseRange(kManyKeys, kAnswerRows)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

void* operator new(size_t size) {
    return Allocate(size);
}

void* operator new[](size_t size) {
    return Allocate(size);
}

void operator delete(void* block) noexcept {
    Free(block);
}

void operator delete[](void* block) noexcept {
    Free(block);
}

void operator delete(void* block, size_t) noexcept {
    Free(block);
}

void operator delete[](void* block, size_t) noexcept {
    Free(block);
}

BENCHMARK_MAIN();
