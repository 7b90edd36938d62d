// Rule application as the engine does it, from the configuration database to the kernel (compile, write the
// restore files, save the loaded IPv4 rules for a roll-back, load both families), beside the restore tools
// alone loading the same rule sets: the reference for the application and for the compiler
// (rule_compiler_benchmark). It changes the kernel's filter tables, so it runs only inside
// tests/sandbox/run, where bench/run starts it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>

#include "bench_scale.h"
#include "ipt_init.h"
#include "rule_set_compiler.h"
#include "sqlite_connection.h"
#include "synthetic_rules.h"
#include "test_database.h"

namespace {

// Loading a million lines takes the restore tools tens of seconds.
constexpr std::chrono::milliseconds kLoadTimeout{600000};

struct rule_database_t {
    explicit rule_database_t(int rules)
        : files(synthetic_rules::StoreRulesSql(synthetic_rules::MakeRules(rules))) {}
    TestDatabase files;
};

rule_database_t& Rules(int count) {
    static std::map<int, std::unique_ptr<rule_database_t>> databases;
    auto& database = databases[count];
    if (!database) database = std::make_unique<rule_database_t>(count);
    return *database;
}

// Both filter tables empty, so that every timed load starts from the same kernel state.
bool EmptyFilterTables(const std::string& folder) {
    const std::string empty = folder + "/empty.filter";
    std::ofstream(empty)
        << "*filter\n:INPUT ACCEPT [0:0]\n:FORWARD ACCEPT [0:0]\n:OUTPUT ACCEPT [0:0]\nCOMMIT\n";
    bool emptied = true;
    for (const char* tool : {"iptables-restore", "ip6tables-restore"}) {
        const int input = open(empty.c_str(), O_RDONLY | O_CLOEXEC);
        emptied = child_process_t::Run({tool}, input) == 0 && emptied;
        close(input);
    }
    return emptied;
}

size_t Lines(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

void BM_Apply(benchmark::State& state) {
    const TestDatabase& files = Rules(static_cast<int>(state.range(0))).files;
    ipt_init::IptInit::Settings settings;
    settings.dbFile = files.ConfigPath();
    settings.markerFile = files.Folder() + "/upd_iptables.lock";
    settings.sensorConfigFile = files.Folder() + "/no-sensor/net.conf";
    settings.sensorRulesFile = files.Folder() + "/no-sensor/client.rules";
    settings.agentConfigFile = files.Folder() + "/no-sensor/ravlo_agent.conf";
    settings.kernel.ipv4RestoreFile = files.Folder() + "/fw_iptables.pck";
    settings.kernel.ipv6RestoreFile = files.Folder() + "/fw_ip6tables.pck";
    ipt_init::IptInit apply(settings, {rule_tools::CompileRuleSet, rule_tools::WithRequiredSensorConfig},
                            [](const std::vector<std::string>& argv, const child_process_t::Options& io) {
                                return child_process_t::Run(argv, io, kLoadTimeout);
                            });
    for (auto _ : state) {
        state.PauseTiming();
        if (!EmptyFilterTables(files.Folder())) state.SkipWithError("the filter tables were not emptied");
        state.ResumeTiming();
        if (!apply.Init()) state.SkipWithError("the rule set was not applied");
    }
}

// The restore tools alone, each given its compiled rule set on standard input.
void BM_RestoreTools(benchmark::State& state) {
    const TestDatabase& files = Rules(static_cast<int>(state.range(0))).files;
    sqlite_connection_t connection(files.ConfigPath());
    const std::optional<CompiledRuleSet> compiled =
        rule_tools::CompileRuleSet(connection.Handle(), synthetic_rules::kNetMode);
    if (!compiled) {
        state.SkipWithError("not compiled");
        return;
    }
    const std::string ipv4 = files.Folder() + "/reference.ipv4";
    const std::string ipv6 = files.Folder() + "/reference.ipv6";
    std::ofstream(ipv4) << compiled->ipv4Restore;
    std::ofstream(ipv6) << compiled->ipv6Restore;
    for (auto _ : state) {
        state.PauseTiming();
        if (!EmptyFilterTables(files.Folder())) state.SkipWithError("the filter tables were not emptied");
        state.ResumeTiming();
        for (const auto& [tool, file] :
             {std::pair{"iptables-restore", ipv4}, std::pair{"ip6tables-restore", ipv6}}) {
            const int input = open(file.c_str(), O_RDONLY | O_CLOEXEC);
            const int status = child_process_t::Run({tool}, input, kLoadTimeout);
            close(input);
            if (status != 0) state.SkipWithError("a restore tool refused the rule set");
        }
    }
    state.counters["ipv4_lines"] = static_cast<double>(Lines(compiled->ipv4Restore));
    state.counters["ipv6_lines"] = static_cast<double>(Lines(compiled->ipv6Restore));
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("PW_CALLS_LOG") == nullptr) {
        std::fprintf(stderr,
                     "apply_bench loads rule sets into the kernel: it runs only inside tests/sandbox/run\n");
        return 2;
    }
    // The compiler logs every rule; the figures are about applying, not about writing logs.
    if (freopen("/dev/null", "w", stderr) == nullptr) return 1;
    benchmark::RegisterBenchmark("BM_Apply", BM_Apply)
        ->Arg(BenchSize(1000, 200))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(BenchSize(3, 1));
    // The same sizes as the compiler's benchmark; the larger set is loaded once.
    benchmark::RegisterBenchmark("BM_RestoreTools", BM_RestoreTools)
        ->Arg(BenchSize(1000, 200))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(BenchSize(3, 1));
    benchmark::RegisterBenchmark("BM_RestoreTools", BM_RestoreTools)
        ->Arg(BenchSize(10000, 1000))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
