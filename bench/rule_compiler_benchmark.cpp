// Compile time of large rule sets (bench/synthetic_rules.h), without the database. bench/run sets it beside
// the time the restore tools take to load the same rule sets (apply_bench, in the sandbox).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

#include "bench_scale.h"
#include "rule_set_compiler.h"
#include "synthetic_rules.h"

namespace {

// Names never resolve here; the computer has two addresses.
class StaticNetwork : public NetworkLookup {
  public:
    std::optional<std::vector<rule_tools::ip_address_t>> ResolveName(const std::string&) override {
        return std::nullopt;
    }
    std::vector<rule_tools::ip_address_t> LocalAddresses() override {
        return {{rule_tools::IpFamily::kIpv4, 0x7f000001}, {rule_tools::IpFamily::kIpv4, 0xc0a8010a}};
    }
};

void BM_CompileRuleSet(benchmark::State& state) {
    const RuleSetInput input = synthetic_rules::MakeRules(static_cast<int>(state.range(0)));
    StaticNetwork network;
    size_t lines = 0;
    for (auto _ : state) {
        // Into texts, as rule application compiles; it hands their pieces to the restore tools.
        restore_text_t ipv4, ipv6;
        const std::string sensorRules =
            rule_tools::RuleSetCompiler(network).Write(input, synthetic_rules::kNetMode, true, ipv4, ipv6);
        ipv4.Close();
        ipv6.Close();
        lines = 0;
        for (size_t index = 0; const std::optional<std::string_view> piece = ipv4.Piece(index); ++index) {
            lines += static_cast<size_t>(std::count(piece->begin(), piece->end(), '\n'));
        }
        benchmark::DoNotOptimize(sensorRules);
    }
    state.counters["ipv4_lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_CompileRuleSet)
    ->Arg(BenchSize(1000, 200))
    ->Arg(BenchSize(10000, 1000))
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The compiler logs every rule; the figures are about compiling, not about writing logs.
    if (freopen("/dev/null", "w", stderr) == nullptr) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
