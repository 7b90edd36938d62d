// Compile time of large rule sets: rules whose source books hold 1 to 50 addresses, each rule with
// a destination of this computer, one protocol and, for every fourth rule, a timetable.
//   rule_compiler_benchmark [benchmark options]      time the compilation
//   rule_compiler_benchmark --write-restore DIR      write the restore texts of 1,000 and 10,000
//                                                    rules to DIR (for timing iptables-restore)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "rule_set_compiler.h"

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

RefBookValue Item(int& nextId, const std::string& value, bool visible = false) {
    return {nextId++, value, value, visible};
}

RuleSetInput MakeRules(int count) {
    std::mt19937 random(42);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    RuleSetInput input;
    int nextId = 10;
    const RefBookValue thisComputer{0, "Мой компьютер", "Мой компьютер", true};
    for (int id = 1; id <= count; ++id) {
        RulesTree tree;
        tree.id = id;
        tree.action = pick(2) ? "ACCEPT" : "DROP";
        tree.fwtype = 2;
        RulesTreeLeaf sources{Item(nextId, "sources", true), {}, {}};
        const int items = 1 + pick(50);
        for (int i = 0; i < items; ++i) {
            const std::string host =
                "10." + std::to_string(pick(256)) + "." + std::to_string(pick(256)) + ".";
            switch (pick(3)) {
                case 0:
                    sources.include.push_back(Item(nextId, host + std::to_string(1 + pick(254))));
                    break;
                case 1:
                    sources.include.push_back(Item(nextId, host + "1-" + host + "100"));
                    break;
                default:
                    sources.include.push_back(Item(nextId, host + "0/24"));
                    break;
            }
        }
        tree.sf.push_back(sources);
        tree.df.push_back({thisComputer, {}, {}});
        tree.pf.push_back(
            {Item(nextId, "port", true), {Item(nextId, "TCP.any:" + std::to_string(1 + pick(65535)))}, {}});
        if (id % 4 == 0) {
            tree.tt.push_back(
                {Item(nextId, "hours", true), {Item(nextId, "08:00-17:00 по Пн, Вт, Ср, Чт, Пт")}, {}});
        }
        input.trees.push_back(std::move(tree));
    }
    return input;
}

CompiledRuleSet Compile(const RuleSetInput& input) {
    StaticNetwork network;
    return rule_tools::RuleSetCompiler(network).Compile(input, 1, true);
}

void BM_CompileRuleSet(benchmark::State& state) {
    const RuleSetInput input = MakeRules(static_cast<int>(state.range(0)));
    size_t lines = 0;
    for (auto _ : state) {
        const CompiledRuleSet compiled = Compile(input);
        lines =
            static_cast<size_t>(std::count(compiled.ipv4Restore.begin(), compiled.ipv4Restore.end(), '\n'));
        benchmark::DoNotOptimize(compiled);
    }
    state.counters["ipv4_lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_CompileRuleSet)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

int WriteRestoreFiles(const std::string& folder) {
    for (int count : {1000, 10000}) {
        const CompiledRuleSet compiled = Compile(MakeRules(count));
        std::ofstream(folder + "/rules-" + std::to_string(count) + ".ipv4") << compiled.ipv4Restore;
        std::ofstream(folder + "/rules-" + std::to_string(count) + ".ipv6") << compiled.ipv6Restore;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The compiler logs every rule; the figures are about compiling, not about writing logs.
    if (freopen("/dev/null", "w", stderr) == nullptr) return 1;
    if (argc == 3 && std::strcmp(argv[1], "--write-restore") == 0) return WriteRestoreFiles(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
