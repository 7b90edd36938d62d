// Throughput of the checksum primitives on 64 MiB, beside libgcrypt's GOST 28147-89 MAC and
// OpenSSL's SHA-256 and HMAC-SHA-256 measured in the same run. Bytes per second are in each row's
// "bytes_per_second".

#include <benchmark/benchmark.h>
#include <gcrypt.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <random>
#include <vector>

#include "bench_scale.h"
#include "fips_crg_calculator.h"
#include "gost_crg_keys.h"
#include "mr_cipher_gost89.h"
#include "mr_gost89_param_sets.h"
#include "mr_hash_sha256.h"
#include "mr_hmac_sha256.h"

namespace {

// Buffer size: 64u << 20 is 67,108,864 bytes (64 MiB) in a full run, and 8u << 20 is 8 MiB when
// PW_BENCH_QUICK=1. Every benchmark processes the whole buffer once per iteration.
const size_t kSize = BenchSize<size_t>(64u << 20, 8u << 20);
// The shortest time, in seconds, that the library keeps adding iterations to each benchmark: 1 s
// in a full run, 0.1 s in a quick one.
const double kMinTime = BenchSize(1.0, 0.1);

// Every benchmark gets the same pseudo-random bytes, built on the first call. The fixed seed 1
// makes the contents the same on every run, so all rows hash identical input.
const std::vector<uint8_t>& Data() {
    static const std::vector<uint8_t> data = [] {
        std::vector<uint8_t> bytes(kSize);
        std::mt19937_64 rng(1);
        for (auto& b : bytes) b = static_cast<uint8_t>(rng());
        return bytes;
    }();
    return data;
}

// `variant` picks the key pair, the expanded substitution table and the MAC initializer together.
// Update and finalize are shared by both cases.
void GostMac(benchmark::State& state, bool variant) {
    MrInitSymmetricCryptography();
    const MrKeySymmetric key = variant ? MrKeySymmetric{kOldFixedKeyUnderMask, kOldFixedKeyMask}
                                       : MrKeySymmetric{kFixedKeyUnderMask, kFixedKeyMask};
    const uint32_t* sbox = variant ? kMrParamExpandedSboxId_Gost28147_89_Zorv_Qalt_ParamSet
                                   : kMrParamExpandedSboxId_Gost28147_89_CryptoPro_A_ParamSet;
    Data();  // generated once, outside the timing
    for (auto _ : state) {
        // A fresh context on each iteration, so every timed pass includes initialization as well
        // as the update over all kSize bytes.
        MrCipherGost89Context context;
        variant ? MrZorvQalt28MacInitialize(&context, sbox, &key, 0)
                : MrCipherGost89MacInitialize(&context, sbox, &key, 0);
        size_t taken = 0;
        MrCipherGost89MacUpdate(&context, sbox, &key, Data().data(), kSize, &taken);
        uint8_t mac[4];
        MrCipherGost89MacFinalize(&context, sbox, &key, mac);
        // Keeps the compiler from dropping the MAC computation, whose result is otherwise never
        // read.
        benchmark::DoNotOptimize(mac);
    }
    // The library divides this total by the measured time to get bytes_per_second. For example, 10
    // iterations of 64 MiB report 671,088,640 bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

void BM_GostMac(benchmark::State& state) {
    GostMac(state, false);
}
void BM_GostVariantMac(benchmark::State& state) {
    GostMac(state, true);
}

void BM_LibgcryptGostMac(benchmark::State& state) {
    // Passing nullptr initializes libgcrypt without requiring a version. This call and
    // INITIALIZATION_FINISHED must both come before any gcry_mac call.
    gcry_check_version(nullptr);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    uint8_t key[32] = {1, 2, 3};
    Data();  // generated once, outside the timing
    for (auto _ : state) {
        gcry_mac_hd_t handle;
        // Opening, keying and closing the handle inside the loop matches the per-iteration context
        // setup in GostMac.
        gcry_mac_open(&handle, GCRY_MAC_GOST28147_IMIT, 0, nullptr);
        gcry_mac_setkey(handle, key, sizeof key);
        gcry_mac_write(handle, Data().data(), kSize);
        uint8_t mac[4];
        // In and out: the buffer size goes in, and the MAC length comes back.
        size_t length = sizeof mac;
        gcry_mac_read(handle, mac, &length);
        gcry_mac_close(handle);
        benchmark::DoNotOptimize(mac);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

void BM_Sha256(benchmark::State& state) {
    Data();  // generated once, outside the timing
    for (auto _ : state) {
        MrShaState context;
        uint8_t digest[32];
        MrHashSha256Compute(Data().data(), kSize, &context, digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

void BM_HmacSha256(benchmark::State& state) {
    Data();  // generated once, outside the timing
    for (auto _ : state) {
        MrHmacSHA256Context context;
        uint8_t mac[32];
        // The OpenSSL HMAC row uses the same fipsHMACKey, so both HMAC rows work on the same key
        // and data.
        MrHmacSHA256Compute(&context, fipsHMACKey, Data().data(), kSize, mac);
        benchmark::DoNotOptimize(mac);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

void BM_OpenSslSha256(benchmark::State& state) {
    Data();  // generated once, outside the timing
    for (auto _ : state) {
        uint8_t digest[32];
        unsigned size = 0;
        // One call does init, update and final. size receives the digest length, 32 for SHA-256.
        EVP_Digest(Data().data(), kSize, digest, &size, EVP_sha256(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

void BM_OpenSslHmacSha256(benchmark::State& state) {
    Data();  // generated once, outside the timing
    for (auto _ : state) {
        uint8_t mac[32];
        unsigned size = 0;
        HMAC(EVP_sha256(), fipsHMACKey, sizeof fipsHMACKey, Data().data(), kSize, mac, &size);
        benchmark::DoNotOptimize(mac);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

// All rows report milliseconds per iteration and share one minimum time, so their bytes_per_second
// figures compare directly.
BENCHMARK(BM_GostMac)->Unit(benchmark::kMillisecond)->MinTime(kMinTime);
BENCHMARK(BM_GostVariantMac)->Unit(benchmark::kMillisecond)->MinTime(kMinTime);
BENCHMARK(BM_LibgcryptGostMac)->Unit(benchmark::kMillisecond)->MinTime(kMinTime);
BENCHMARK(BM_Sha256)->Unit(benchmark::kMillisecond)->MinTime(kMinTime);
BENCHMARK(BM_HmacSha256)->Unit(benchmark::kMillisecond)->MinTime(kMinTime);
BENCHMARK(BM_OpenSslSha256)->Unit(benchmark::kMillisecond)->MinTime(kMinTime);
BENCHMARK(BM_OpenSslHmacSha256)->Unit(benchmark::kMillisecond)->MinTime(kMinTime);

}  // namespace

// Supplies main, which parses the benchmark flags and runs the seven registered benchmarks.
BENCHMARK_MAIN();
