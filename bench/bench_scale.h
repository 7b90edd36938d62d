#pragma once

#include <cstdlib>

// Benchmarks run at their full sizes, or at small ones when bench/run --quick sets PW_BENCH_QUICK=1: a
// check that everything runs, with figures that only hint at the real ones.
inline bool QuickBench() {
    const char* quick = std::getenv("PW_BENCH_QUICK");
    return quick != nullptr && quick[0] == '1';
}

template <typename T>
T BenchSize(T full, T quick) {
    return QuickBench() ? quick : full;
}
