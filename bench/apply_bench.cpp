// Rule application as the engine does it, from the configuration database to the kernel: into empty filter
// tables, and again over the loaded rule set after an administrator's change (the rules marker's
// case). Beside them the restore tools alone load the same rule sets: the reference for the application and
// for the compiler (rule_compiler_benchmark). It changes the kernel's filter tables, so it runs only inside
// tests/sandbox/run, where bench/run starts it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <vector>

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

ipt_init::IptInit::Settings ApplySettings(const TestDatabase& files) {
    ipt_init::IptInit::Settings settings;
    settings.dbFile = files.ConfigPath();
    settings.rulesMarker = files.Folder() + "/upd_iptables.lock";
    settings.sensorConfigFile = files.Folder() + "/no-sensor/net.conf";
    settings.sensorRulesFile = files.Folder() + "/no-sensor/client.rules";
    settings.agentConfigFile = files.Folder() + "/no-sensor/ravlo_agent.conf";
    settings.kernel.ipv4RestoreFile = files.Folder() + "/fw_iptables.pck";
    settings.kernel.ipv6RestoreFile = files.Folder() + "/fw_ip6tables.pck";
    settings.kernel.loadedRuleSetsFile = files.Folder() + "/loaded_rules";
    return settings;
}

std::unique_ptr<ipt_init::IptInit> MakeApplication(const TestDatabase& files) {
    return std::make_unique<ipt_init::IptInit>(
        ApplySettings(files),
        ipt_init::RuleCompiler{rule_tools::ReadRuleSet, rule_tools::WriteRuleSet,
                               rule_tools::WithRequiredSensorConfig},
        [](const std::vector<std::string>& argv, const child_process_t::Options& io) {
            return child_process_t::Run(argv, io, kLoadTimeout);
        });
}

double Seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6;
}

// Processor time (user and system) of this process, which does what the engine does, and of the tools it
// ran, for the counters "engine_cpu_s" and "tools_cpu_s" per application.
struct processor_time_t {
    double engine = 0;
    double tools = 0;

    static processor_time_t Now() {
        rusage self{}, children{};
        getrusage(RUSAGE_SELF, &self);
        getrusage(RUSAGE_CHILDREN, &children);
        return {Seconds(self.ru_utime) + Seconds(self.ru_stime),
                Seconds(children.ru_utime) + Seconds(children.ru_stime)};
    }
};

// Applies once, adding the processor time it took to `spent`.
bool TimedInit(ipt_init::IptInit& apply, processor_time_t& spent) {
    const processor_time_t before = processor_time_t::Now();
    const bool applied = apply.Init();
    const processor_time_t after = processor_time_t::Now();
    spent.engine += after.engine - before.engine;
    spent.tools += after.tools - before.tools;
    return applied;
}

void ReportProcessorTime(benchmark::State& state, const processor_time_t& spent) {
    state.counters["engine_cpu_s"] = benchmark::Counter(spent.engine, benchmark::Counter::kAvgIterations);
    state.counters["tools_cpu_s"] = benchmark::Counter(spent.tools, benchmark::Counter::kAvgIterations);
}

void BM_Apply(benchmark::State& state) {
    const TestDatabase& files = Rules(static_cast<int>(state.range(0))).files;
    const std::unique_ptr<ipt_init::IptInit> apply = MakeApplication(files);
    processor_time_t spent;
    for (auto _ : state) {
        state.PauseTiming();
        if (!EmptyFilterTables(files.Folder())) state.SkipWithError("the filter tables were not emptied");
        state.ResumeTiming();
        if (!TimedInit(*apply, spent)) state.SkipWithError("the rule set was not applied");
    }
    ReportProcessorTime(state, spent);
}

// An administrator's change (one rule's action) applied over the loaded rule set of the same size.
void BM_Reapply(benchmark::State& state) {
    const TestDatabase& files = Rules(static_cast<int>(state.range(0))).files;
    const std::unique_ptr<ipt_init::IptInit> apply = MakeApplication(files);
    if (!EmptyFilterTables(files.Folder()) || !apply->Init()) {
        state.SkipWithError("the rule set was not loaded");
        return;
    }
    const std::string toggle =
        "UPDATE rules SET action = CASE action WHEN 'ACCEPT' THEN 'DROP' ELSE 'ACCEPT' END "
        "WHERE id = (SELECT min(id) FROM rules WHERE fwtype = 2);";
    int changes = 0;
    processor_time_t spent;
    for (auto _ : state) {
        state.PauseTiming();
        files.Exec(toggle);
        ++changes;
        state.ResumeTiming();
        if (!TimedInit(*apply, spent)) state.SkipWithError("the changed rule set was not applied");
    }
    ReportProcessorTime(state, spent);
    // The other benchmarks use the rules as they were made.
    if (changes % 2 != 0) files.Exec(toggle);
}

// The rule sets that the engine compiles from a database, written to files for the tools alone.
struct reference_files_t {
    std::string ipv4;
    std::string ipv6;
    size_t ipv4Lines = 0;
    size_t ipv6Lines = 0;
};

std::optional<reference_files_t> WriteReferenceFiles(const TestDatabase& files) {
    sqlite_connection_t connection(files.ConfigPath());
    const std::optional<CompiledRuleSet> compiled =
        rule_tools::CompileRuleSet(connection.Handle(), synthetic_rules::kNetMode);
    if (!compiled) return std::nullopt;
    reference_files_t reference{files.Folder() + "/reference.ipv4", files.Folder() + "/reference.ipv6",
                                Lines(compiled->ipv4Restore), Lines(compiled->ipv6Restore)};
    std::ofstream(reference.ipv4) << compiled->ipv4Restore;
    std::ofstream(reference.ipv6) << compiled->ipv6Restore;
    return reference;
}

// Each tool loads its file, one after the other, as a person would by hand.
bool LoadReferenceFiles(const reference_files_t& reference) {
    bool loaded = true;
    for (const auto& [tool, file] :
         {std::pair{"iptables-restore", reference.ipv4}, std::pair{"ip6tables-restore", reference.ipv6}}) {
        const int input = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        loaded = child_process_t::Run({tool}, input, kLoadTimeout) == 0 && loaded;
        close(input);
    }
    return loaded;
}

// The restore tools alone, each given its compiled rule set from a file: into empty filter tables, or
// (`overLoaded`) over the same set already loaded, as a re-application replaces it.
void RestoreTools(benchmark::State& state, bool overLoaded) {
    const TestDatabase& files = Rules(static_cast<int>(state.range(0))).files;
    const std::optional<reference_files_t> reference = WriteReferenceFiles(files);
    if (!reference) {
        state.SkipWithError("not compiled");
        return;
    }
    if (overLoaded && (!EmptyFilterTables(files.Folder()) || !LoadReferenceFiles(*reference))) {
        state.SkipWithError("the rule set was not loaded");
        return;
    }
    double toolsCpu = 0;
    for (auto _ : state) {
        if (!overLoaded) {
            state.PauseTiming();
            if (!EmptyFilterTables(files.Folder())) state.SkipWithError("the filter tables were not emptied");
            state.ResumeTiming();
        }
        const processor_time_t before = processor_time_t::Now();
        if (!LoadReferenceFiles(*reference)) state.SkipWithError("a restore tool refused the rule set");
        toolsCpu += processor_time_t::Now().tools - before.tools;
    }
    state.counters["tools_cpu_s"] = benchmark::Counter(toolsCpu, benchmark::Counter::kAvgIterations);
    state.counters["ipv4_lines"] = static_cast<double>(reference->ipv4Lines);
    state.counters["ipv6_lines"] = static_cast<double>(reference->ipv6Lines);
}

void BM_RestoreTools(benchmark::State& state) {
    RestoreTools(state, false);
}

void BM_RestoreToolsOverLoaded(benchmark::State& state) {
    RestoreTools(state, true);
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("PW_CALLS_LOG") == nullptr) {
        std::fprintf(stderr,
                     "apply_bench loads rule sets into the kernel: it runs only inside tests/sandbox/run\n");
        return 2;
    }
    // The figures are about applying, not about writing logs.
    if (freopen("/dev/null", "w", stderr) == nullptr) return 1;
    const auto add = [](const char* name, void (*function)(benchmark::State&), int rules, int iterations) {
        benchmark::RegisterBenchmark(name, function)
            ->Arg(rules)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(iterations);
    };
    // Each application right beside its reference, so that a machine whose load changes during the run
    // changes both alike. Over the loaded set at 1,000 and 5,000 rules, and 10,000 in the full run; the
    // larger sets once. The reference also serves the compiler's benchmark, at its sizes.
    const int applied = BenchSize(1000, 200);
    add("BM_Apply", BM_Apply, applied, BenchSize(3, 1));
    if (applied != 1000) add("BM_RestoreTools", BM_RestoreTools, applied, 1);
    for (const int rules :
         QuickBench() ? std::vector<int>{1000, 5000} : std::vector<int>{1000, 5000, 10000}) {
        const int iterations = rules == 1000 ? BenchSize(3, 1) : 1;
        add("BM_Reapply", BM_Reapply, rules, iterations);
        add("BM_RestoreToolsOverLoaded", BM_RestoreToolsOverLoaded, rules, iterations);
        add("BM_RestoreTools", BM_RestoreTools, rules, iterations);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
