// Rule application against the real iptables tools and kernel tables: runs only inside the
// sandbox (tests/sandbox/run), one sandbox per test.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "compiled_rule_set.h"
#include "ipt_init.h"
#include "test_database.h"

namespace {

using ipt_init::IptInit;
using Lines = std::vector<std::string>;
using std::chrono::milliseconds;

std::string Content(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool Exists(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0;
}

// The rule lines of a filter table as the kernel holds it.
Lines KernelRules(const char* saveTool) {
    Lines rules;
    FILE* save = popen((std::string(saveTool) + " -t filter").c_str(), "r");
    char line[4096];
    while (save && fgets(line, sizeof line, save)) {
        if (line[0] == '-' || line[0] == ':') rules.emplace_back(line, strcspn(line, "\n"));
    }
    if (save) pclose(save);
    return rules;
}
Lines Ipv4Rules() {
    return KernelRules("iptables-save");
}
Lines Ipv6Rules() {
    return KernelRules("ip6tables-save");
}

std::string Table(const std::string& rule) {
    return "*filter\n:INPUT ACCEPT [0:0]\n:FORWARD ACCEPT [0:0]\n:OUTPUT ACCEPT [0:0]\n" + rule +
           "\nCOMMIT\n";
}

// A rule set that marks where it came from: a DROP for TCP port 1000 + `tag`.
CompiledRuleSet RuleSet(int tag) {
    const std::string rule = "-A INPUT -p tcp -m tcp --dport " + std::to_string(1000 + tag) + " -j DROP";
    return CompiledRuleSet{Table(rule), Table(rule), "# rules " + std::to_string(tag) + "\n"};
}

std::string Tagged(int tag) {
    return "-A INPUT -p tcp -m tcp --dport " + std::to_string(1000 + tag) + " -j DROP";
}

constexpr const char* kSensorScript = R"(#!/bin/sh
log="$(dirname "$0")/sensor.log"
trap 'echo HUP >>"$log"' HUP
trap 'echo TERM >>"$log"; exit 0' TERM
echo "start $*" >>"$log"
while :; do sleep 0.05; done
)";

class IptInitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(getenv("PW_CALLS_LOG"), nullptr) << "runs only inside tests/sandbox/run";
        settings_.dbFile = database_.ConfigPath();
        settings_.rulesMarker = Path("upd_iptables.lock");
        settings_.sensorConfigFile = Path("net.conf");
        settings_.sensorRulesFile = Path("client.rules");
        settings_.agentConfigFile = Path("ravlo_agent.conf");
        settings_.sensorProgram = Path("fake-sensor");
        settings_.sensorName = "fake-sensor";
        settings_.sensorStopGrace = milliseconds(500);
        settings_.kernel.loadedRuleSetsFile = Path("loaded_rules");
        settings_.now = [this] { return now_; };
        std::ofstream(settings_.sensorProgram) << kSensorScript;
        chmod(settings_.sensorProgram.c_str(), 0755);
        SetSettings(0, 0);
    }

    std::string Path(const std::string& name) const { return database_.Folder() + "/" + name; }

    void SetSettings(int mode, int sensorWatch) {
        database_.Exec("UPDATE settings SET value = '" + std::to_string(mode) + "' WHERE name = 'net_mode';" +
                       "UPDATE settings SET value = '" + std::to_string(sensorWatch) +
                       "' WHERE name = 'ravlo_watch';");
    }

    void SetAgentAddress(const std::string& address) {
        std::ofstream(settings_.agentConfigFile, std::ios::trunc)
            << R"({"server_address": ")" << address << "\"}";
    }

    IptInit& Make() {
        ipt_ = std::make_unique<IptInit>(
            settings_,
            ipt_init::RuleCompiler{
                [this](sqlite3*, int mode) -> std::optional<RuleSetInput> {
                    compiledModes_.push_back(mode);
                    if (onCompile_) onCompile_();
                    if (!compiled_) return std::nullopt;
                    return RuleSetInput{};
                },
                [this](const RuleSetInput&, int, restore_text_t& ipv4, restore_text_t& ipv6) {
                    ipv4.Open() += compiled_->ipv4Restore;
                    ipv6.Open() += compiled_->ipv6Restore;
                    return compiled_->sensorRules;
                },
                [](const std::string& conf) { return conf + "required\n"; }},
            [this](const std::vector<std::string>& argv, const child_process_t::Options& io) {
                std::string command;
                for (const auto& arg : argv) command += (command.empty() ? "" : " ") + arg;
                {
                    // The restore tools run side by side.
                    std::lock_guard<std::mutex> lock(commandsMutex_);
                    commands_.push_back(command);
                }
                std::optional<Refusal> refusal;
                {
                    std::lock_guard<std::mutex> lock(commandsMutex_);
                    if (refusal_ && refusal_->command == command) refusal.swap(refusal_);
                }
                if (!refusal) return RunCommand(argv, io);
                if (refusal->loadsFirst) {
                    RunCommand(argv, io);
                } else {
                    // As a set refused at its COMMIT: read whole.
                    char buffer[4096];
                    while (io.stdinFd >= 0 && read(io.stdinFd, buffer, sizeof buffer) > 0) {
                    }
                }
                return 1;
            });
        return *ipt_;
    }

    // The commands run since the last call, in the order of their names (the tools run side by side).
    Lines TakeCommands() {
        std::lock_guard<std::mutex> lock(commandsMutex_);
        Lines commands = std::move(commands_);
        commands_.clear();
        std::sort(commands.begin(), commands.end());
        return commands;
    }

    Lines SensorLog() const {
        Lines lines;
        std::ifstream log(Path("sensor.log"));
        for (std::string line; std::getline(log, line);) lines.push_back(line);
        return lines;
    }

    // The sensor script logs from its own process: wait until it has written `count` lines.
    void WaitForSensorLog(size_t count) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (SensorLog().size() < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(milliseconds(20));
        }
    }

    // Loads rule set 0 and forgets how.
    void LoadInitialRules(IptInit& ipt) {
        compiled_ = RuleSet(0);
        ASSERT_TRUE(ipt.Init());
        TakeCommands();
        compiledModes_.clear();
    }

    // The codes of the audit rows written so far, oldest first.
    std::string AuditRows() const {
        return database_.Scalar(
            "SELECT ifnull(group_concat(action, ' '), '') FROM (SELECT action FROM audit ORDER BY id)");
    }

    TestDatabase database_;
    IptInit::Settings settings_;
    std::optional<CompiledRuleSet> compiled_ = RuleSet(0);
    std::function<void()> onCompile_;
    std::vector<int> compiledModes_;
    // The next run of `command` fails as a tool would, once: after it read its set whole, or after it
    // loaded it.
    struct Refusal {
        std::string command;
        bool loadsFirst = false;
    };
    std::optional<Refusal> refusal_;
    RetryPacer::Clock::time_point now_{};
    std::unique_ptr<IptInit> ipt_;

  private:
    std::mutex commandsMutex_;
    Lines commands_;
};

// Both texts loaded by runs held before their COMMIT until the IPv6 text also passed its test.
const Lines kLoad = {"/sbin/ip6tables-restore", "/sbin/ip6tables-restore --test", "/sbin/iptables-restore"};
// Where nothing of ours is known to be loaded, the kernel's sets are read back first.
const Lines kSave = {"/sbin/ip6tables-save -t filter", "/sbin/iptables-save -t filter"};

Lines Plus(Lines lines, const Lines& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    std::sort(lines.begin(), lines.end());
    return lines;
}

// `count` rules as iptables-save prints them, each from an address and to a port of its own; `variant`
// changes every address.
CompiledRuleSet ManyRules(int count, int variant) {
    std::string ipv4 = "*filter\n:INPUT ACCEPT [0:0]\n:FORWARD ACCEPT [0:0]\n:OUTPUT ACCEPT [0:0]\n";
    std::string ipv6 = ipv4;
    char line[160];
    for (int rule = 0; rule < count; ++rule) {
        const char* action = (rule + variant) % 3 == 0 ? "ACCEPT" : "DROP";
        snprintf(line, sizeof line, "-A INPUT -s 10.%d.%d.%d/32 -p tcp -m tcp --dport %d -j %s\n", rule / 256,
                 rule % 256, variant, 1000 + rule, action);
        ipv4 += line;
        if (rule % 4 == 0) {
            snprintf(line, sizeof line, "-A OUTPUT -d fd00::%x:%x/128 -p udp -m udp --sport %d -j %s\n",
                     variant, rule, 2000 + rule, action);
            ipv6 += line;
        }
    }
    return CompiledRuleSet{ipv4 + "COMMIT\n", ipv6 + "COMMIT\n", ""};
}

TEST_F(IptInitTest, EachNetworkModeLoadsItsCompiledRuleSet) {
    struct ModeCase {
        int stored;
        int compiled;
    };
    // Modes outside 0-4 block everything, like mode 4.
    const std::vector<ModeCase> cases = {{0, 0}, {1, 1}, {2, 2}, {4, 4}, {9, 4}, {-1, 4}};
    IptInit& ipt = Make();
    const std::string ipv4Copy = settings_.kernel.ipv4RestoreFile,
                      ipv6Copy = settings_.kernel.ipv6RestoreFile;
    for (const auto& c : cases) {
        SCOPED_TRACE("stored mode " + std::to_string(c.stored));
        SetSettings(c.stored, 0);
        compiled_ = RuleSet(c.stored + 10);
        compiledModes_.clear();
        const bool first = &c == &cases.front();

        ASSERT_TRUE(ipt.Init());
        EXPECT_EQ(compiledModes_, std::vector<int>{c.compiled});
        const Lines load = first ? Plus(kLoad, kSave) : kLoad;
        EXPECT_EQ(TakeCommands(), Plus(load, {"pkill -SIGHUP -n fake-sensor"}));
        // The copies, in the folder that only root may write to.
        for (const std::string& file : {ipv4Copy, ipv6Copy, std::string("/run/ve_zorid")}) {
            struct stat status {};
            ASSERT_EQ(lstat(file.c_str(), &status), 0);
            EXPECT_EQ(status.st_uid, 0u);
            EXPECT_EQ(status.st_mode, file == "/run/ve_zorid" ? S_IFDIR | 0700u : S_IFREG | 0600u) << file;
        }
        EXPECT_EQ(Content(ipv4Copy), compiled_->ipv4Restore);
        EXPECT_EQ(Content(ipv6Copy), compiled_->ipv6Restore);
        EXPECT_EQ(Ipv4Rules().back(), Tagged(c.stored + 10));
        EXPECT_EQ(Ipv6Rules().back(), Tagged(c.stored + 10));
    }
}

TEST_F(IptInitTest, ACopyThatCannotBeWrittenStopsNoApplication) {
    struct CopyCase {
        std::string name;
        std::function<void(const std::string& folder)> plant;
        std::function<std::string(const std::string& folder)> reason;
    };
    const std::vector<CopyCase> cases = {
        {"another user's folder",
         [](const std::string& folder) {
             mkdir(folder.c_str(), 0700);
             ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
         },
         [](const std::string& folder) { return folder + " belongs to user 65534"; }},
        {"a folder at a copy's name",
         [](const std::string& folder) {
             mkdir(folder.c_str(), 0700);
             mkdir((folder + "/fw_iptables.pck").c_str(), 0700);
             std::ofstream(folder + "/fw_iptables.pck/inside") << "planted";
         },
         [](const std::string& folder) {
             return "cannot remove " + folder + "/fw_iptables.pck: Is a directory";
         }},
    };
    int tag = 20;
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = Path("copies-" + std::to_string(tag));
        c.plant(folder);
        settings_.kernel.ipv4RestoreFile = folder + "/fw_iptables.pck";
        settings_.kernel.ipv6RestoreFile = folder + "/fw_ip6tables.pck";
        compiled_ = RuleSet(++tag);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(Make().Init());
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Ipv4Rules().back(), Tagged(tag));
        EXPECT_EQ(Ipv6Rules().back(), Tagged(tag));
        // One line, naming what stood in the way.
        const std::string line =
            "Restore texts not copied (" + c.reason(folder) + "), loading them all the same\n";
        EXPECT_NE(log.find(line), std::string::npos) << log;
        EXPECT_EQ(log.find("Restore texts not copied"), log.rfind("Restore texts not copied")) << log;
    }
}

TEST_F(IptInitTest, FirewallOffFlushesBothTablesAndIsTheOnlyModeThatDoes) {
    IptInit& ipt = Make();
    LoadInitialRules(ipt);
    SetSettings(3, 1);
    SetAgentAddress("127.0.0.1");
    ASSERT_TRUE(ipt.Init());
    EXPECT_EQ(TakeCommands(), (Lines{"/sbin/ip6tables -F", "/sbin/iptables -F"}));
    EXPECT_TRUE(compiledModes_.empty());
    EXPECT_EQ(Ipv4Rules(), (Lines{":INPUT ACCEPT [0:0]", ":FORWARD ACCEPT [0:0]", ":OUTPUT ACCEPT [0:0]"}));
    EXPECT_EQ(Ipv6Rules(), (Lines{":INPUT ACCEPT [0:0]", ":FORWARD ACCEPT [0:0]", ":OUTPUT ACCEPT [0:0]"}));
    EXPECT_TRUE(SensorLog().empty());
}

TEST_F(IptInitTest, FailedApplicationKeepsThePreviousRuleSets) {
    enum class Engine { kSame, kRestarted, kRestartedAfterBoot };
    struct FailureCase {
        std::string name;
        std::optional<CompiledRuleSet> compiled;
        std::optional<Refusal> refusal;
        Engine engine;
        Lines commands;
        Lines said;  // in the failure's reason
    };
    CompiledRuleSet badIpv4 = RuleSet(1);
    badIpv4.ipv4Restore = Table("-A INPUT -j NO_SUCH_CHAIN");
    // Rejected at its first line, long before its end: the load ends before it could be handed "COMMIT".
    CompiledRuleSet unparsableIpv4 = ManyRules(50000, 1);
    unparsableIpv4.ipv4Restore.insert(unparsableIpv4.ipv4Restore.find("-A "),
                                      "-A INPUT -p tcp --dport 99999 -j DROP\n");
    CompiledRuleSet badIpv6 = RuleSet(2);
    badIpv6.ipv6Restore = Table("-A INPUT -p tcp --dport 99999 -j DROP");
    const std::string ip4Load = "/sbin/iptables-restore", ip6Load = "/sbin/ip6tables-restore";
    const Lines bothPutBack = Plus(kLoad, {ip4Load, ip6Load});
    const Lines ipv4PutBack = Plus(kLoad, {ip4Load});
    const std::string ipv4Said = "iptables-restore rejected /run/ve_zorid/fw_iptables.pck (exit status ";
    const std::string bothSaid = "the previous IPv4 and IPv6 rules were put back";
    const std::string ipv4AloneSaid = "the previous IPv4 rules were put back";
    const std::vector<FailureCase> cases = {
        {"database not compiled", std::nullopt, std::nullopt, Engine::kSame, {}, {"not compiled"}},
        // A jump to a missing chain passes the test and is refused by the kernel at the commit. The smaller
        // text commits first (here IPv4's, and the first on a tie), and the other only once it ended well:
        // the IPv6 load is let go, and only IPv4 is put back. A bad port fails the test, and the loads held
        // before their COMMIT are let go. Either way no table changes.
        {"IPv4 rejected",
         badIpv4,
         std::nullopt,
         Engine::kSame,
         ipv4PutBack,
         {"iptables-restore rejected", ipv4AloneSaid}},
        {"IPv4 rejected by its parse",
         unparsableIpv4,
         std::nullopt,
         Engine::kSame,
         kLoad,
         {"iptables-restore rejected /run/ve_zorid/fw_iptables.pck (exit status 2: ",
          "), the previous rules stay"}},
        {"IPv6 rejected by its test",
         badIpv6,
         std::nullopt,
         Engine::kSame,
         kLoad,
         {"ip6tables-restore --test rejected /run/ve_zorid/fw_ip6tables.pck (exit status 2: ",
          "the previous rules stay"}},
        // A tool that loaded its set and still failed leaves its table changed: every table whose load ran is
        // put back from what was loaded last: in memory, then from the file after a restart; after a boot
        // nothing of ours is known to be loaded, so the kernel's sets are read back first.
        {"IPv4 loaded and then failed",
         RuleSet(3),
         Refusal{ip4Load, true},
         Engine::kSame,
         ipv4PutBack,
         {ipv4Said + "1), " + ipv4AloneSaid}},
        {"IPv6 refused while IPv4 was loaded",
         RuleSet(3),
         Refusal{ip6Load},
         Engine::kSame,
         bothPutBack,
         {bothSaid}},
        {"IPv6 loaded and then failed",
         RuleSet(3),
         Refusal{ip6Load, true},
         Engine::kSame,
         bothPutBack,
         {"ip6tables-restore rejected /run/ve_zorid/fw_ip6tables.pck (exit status 1), " + bothSaid}},
        {"the same after a restart",
         RuleSet(3),
         Refusal{ip6Load, true},
         Engine::kRestarted,
         bothPutBack,
         {bothSaid}},
        {"the same after a boot",
         RuleSet(3),
         Refusal{ip6Load, true},
         Engine::kRestartedAfterBoot,
         Plus(bothPutBack, kSave),
         {bothSaid}},
    };
    LoadInitialRules(Make());
    const Lines ipv4Before = Ipv4Rules(), ipv6Before = Ipv6Rules();
    ASSERT_EQ(ipv4Before.back(), Tagged(0));
    ASSERT_EQ(ipv6Before.back(), Tagged(0));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.engine == Engine::kRestartedAfterBoot) unlink(settings_.kernel.loadedRuleSetsFile.c_str());
        IptInit& ipt = c.engine == Engine::kSame ? *ipt_ : Make();
        compiled_ = c.compiled;
        refusal_ = c.refusal;
        std::string failure;
        EXPECT_FALSE(ipt.Init(&failure));
        for (const std::string& said : c.said) EXPECT_NE(failure.find(said), std::string::npos) << failure;
        EXPECT_EQ(failure.find("critical"), std::string::npos) << failure;
        EXPECT_EQ(TakeCommands(), c.commands);
        EXPECT_EQ(Ipv4Rules(), ipv4Before);
        EXPECT_EQ(Ipv6Rules(), ipv6Before);
    }
    // A database that cannot be opened changes nothing either.
    settings_.dbFile = Path("absent");
    EXPECT_FALSE(Make().Init());
    EXPECT_TRUE(TakeCommands().empty());
    EXPECT_EQ(Ipv4Rules(), ipv4Before);
}

TEST_F(IptInitTest, MarkerIsTakenBeforeCompilingAndPendingAgainOnFailure) {
    IptInit& ipt = Make();
    EXPECT_FALSE(ipt.PollOnce());
    EXPECT_TRUE(compiledModes_.empty()) << "no marker, no work";

    std::ofstream(settings_.rulesMarker).close();
    compiled_ = std::nullopt;
    EXPECT_FALSE(ipt.PollOnce());
    EXPECT_TRUE(Exists(settings_.rulesMarker)) << "a failed application stays pending";
    // The next pass may mend a database that could not be read: nothing to tell the console of.
    EXPECT_FALSE(ipt.RuleSetRefused());
    EXPECT_EQ(AuditRows(), "");

    compiled_ = RuleSet(5);
    EXPECT_TRUE(ipt.PollOnce());
    EXPECT_FALSE(Exists(settings_.rulesMarker));
    EXPECT_EQ(Ipv4Rules().back(), Tagged(5));

    // An "apply" that arrives while the rules are being compiled is not lost.
    std::ofstream(settings_.rulesMarker).close();
    onCompile_ = [this] {
        EXPECT_FALSE(Exists(settings_.rulesMarker));
        std::ofstream(settings_.rulesMarker).close();
    };
    EXPECT_TRUE(ipt.PollOnce());
    EXPECT_TRUE(Exists(settings_.rulesMarker));
    onCompile_ = nullptr;
    compiled_ = RuleSet(6);
    EXPECT_TRUE(ipt.PollOnce());
    EXPECT_FALSE(Exists(settings_.rulesMarker));
    EXPECT_EQ(Ipv4Rules().back(), Tagged(6));
}

Lines RuleLines(const std::string& text) {
    Lines rules;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("-A ", 0) == 0) rules.push_back(line);
    }
    return rules;
}

Lines KernelRuleLines(Lines kernel) {
    kernel.erase(
        std::remove_if(kernel.begin(), kernel.end(), [](const std::string& line) { return line[0] != '-'; }),
        kernel.end());
    return kernel;
}

TEST_F(IptInitTest, AChangedSetOfThousandsOfLinesReplacesTheLoadedOneExactly) {
    IptInit& ipt = Make();
    compiled_ = ManyRules(3000, 1);
    ASSERT_TRUE(ipt.Init());
    ASSERT_EQ(KernelRuleLines(Ipv4Rules()), RuleLines(compiled_->ipv4Restore));
    TakeCommands();

    // Fewer rules, every one of them changed: a line left from the old set would show.
    compiled_ = ManyRules(2500, 2);
    ASSERT_TRUE(ipt.Init());
    EXPECT_EQ(KernelRuleLines(Ipv4Rules()), RuleLines(compiled_->ipv4Restore));
    EXPECT_EQ(KernelRuleLines(Ipv6Rules()), RuleLines(compiled_->ipv6Restore));
    EXPECT_EQ(RuleLines(compiled_->ipv4Restore).size(), 2500u);
    // The roll-back copy is what the engine loaded: nothing is read back from the kernel.
    EXPECT_EQ(TakeCommands(), Plus(kLoad, {"pkill -SIGHUP -n fake-sensor"}));
}

TEST_F(IptInitTest, RejectedRequestWaitsAGrowingPauseUnlessItChangesAndIsLoggedOnce) {
    settings_.retryFirstPause = std::chrono::seconds(5);
    settings_.retryLongestPause = std::chrono::seconds(60);
    IptInit& ipt = Make();
    LoadInitialRules(ipt);
    CompiledRuleSet rejected = RuleSet(1);
    rejected.ipv6Restore = Table("-A INPUT -p tcp --dport 99999 -j DROP");
    compiled_ = rejected;
    const auto raiseMarker = [this] { std::ofstream(settings_.rulesMarker).close(); };
    struct Step {
        std::string name;
        int at;  // seconds
        std::function<void()> before;
        bool tried;
    };
    const std::vector<Step> steps = {
        {"the request", 0, raiseMarker, true},
        {"within the first pause", 4, nullptr, false},
        {"after it", 5, nullptr, true},
        {"within the doubled pause", 14, nullptr, false},
        {"the rules changed", 14,
         [this] { database_.Exec("UPDATE rules SET name = 'changed' WHERE id = 1;"); }, true},
        {"no change since", 33, nullptr, false},
        {"a new request while it runs", 34, [&] { onCompile_ = raiseMarker; }, true},
        {"is tried at the next pass", 34, [this] { onCompile_ = nullptr; }, true},
        {"a mend saved while a changed set runs", 34,
         [this] {
             database_.Exec("UPDATE rules SET name = 'changed again' WHERE id = 1;");
             onCompile_ = [this] { database_.Exec("UPDATE rules SET name = 'mend' WHERE id = 1;"); };
         },
         true},
        {"is tried at the next pass too", 34, [this] { onCompile_ = nullptr; }, true},
    };
    testing::internal::CaptureStderr();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        now_ = RetryPacer::Clock::time_point{} + std::chrono::seconds(step.at);
        if (step.before) step.before();
        compiledModes_.clear();
        EXPECT_FALSE(ipt.PollOnce());
        EXPECT_EQ(!compiledModes_.empty(), step.tried);
        EXPECT_TRUE(Exists(settings_.rulesMarker)) << "the request stays pending";
    }
    const std::string log = testing::internal::GetCapturedStderr();
    const std::string failure = "ip6tables-restore --test rejected " + settings_.kernel.ipv6RestoreFile;
    EXPECT_EQ(log.find(failure), log.rfind(failure)) << log;
    EXPECT_NE(log.find(failure + " (exit status 2: "), std::string::npos) << log;
    EXPECT_EQ(Ipv4Rules().back(), Tagged(0));
    // The console sees the failure once, as the log does, with its reason.
    EXPECT_TRUE(ipt.RuleSetRefused());
    EXPECT_EQ(AuditRows(), "50");
    EXPECT_EQ(database_.Scalar("SELECT object FROM audit"), "Система");
    EXPECT_EQ(database_.Scalar("SELECT argument FROM audit").rfind("Rule set not loaded: " + failure, 0), 0u);

    // A mended rule set goes in with the next change, and the request is done; the console sees that once.
    compiled_ = RuleSet(7);
    database_.Exec("UPDATE rules SET name = 'mended' WHERE id = 1;");
    EXPECT_TRUE(ipt.PollOnce());
    EXPECT_FALSE(Exists(settings_.rulesMarker));
    EXPECT_EQ(Ipv4Rules().back(), Tagged(7));
    EXPECT_FALSE(ipt.RuleSetRefused());
    std::ofstream(settings_.rulesMarker).close();
    EXPECT_TRUE(ipt.PollOnce());
    EXPECT_EQ(AuditRows(), "50 51");

    // A new failure after a success is told again.
    compiled_ = rejected;
    std::ofstream(settings_.rulesMarker).close();
    EXPECT_FALSE(ipt.PollOnce());
    EXPECT_EQ(AuditRows(), "50 51 50");
}

TEST_F(IptInitTest, FullBlockingGoesInWhereACompiledSetCouldNotAndAFailureIsLoggedLoudly) {
    const Lines blockingLines = {"-A INPUT -j DROP", "-A FORWARD -j DROP", "-A OUTPUT -j DROP"};
    const auto lastOfEachChain = [](const Lines& rules) {
        Lines last(3);
        for (const std::string& rule : rules) {
            if (rule.rfind("-A INPUT ", 0) == 0) last[0] = rule;
            if (rule.rfind("-A FORWARD ", 0) == 0) last[1] = rule;
            if (rule.rfind("-A OUTPUT ", 0) == 0) last[2] = rule;
        }
        return last;
    };
    IptInit& ipt = Make();
    LoadInitialRules(ipt);
    const std::string restoreFile = Content(settings_.kernel.ipv4RestoreFile);
    const Lines ipv6Before = Ipv6Rules();

    // One table refusing it: the other is blocked all the same, and the log says so loudly.
    refusal_ = Refusal{"/sbin/ip6tables-restore"};
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ipt.LoadFullBlocking());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("CRITICAL: the full blocking rule set could not be loaded either (ip6tables-restore "
                       "refused it (exit status 1"),
              std::string::npos)
        << log;
    EXPECT_EQ(lastOfEachChain(Ipv4Rules()), blockingLines);
    EXPECT_EQ(Ipv6Rules(), ipv6Before);
    EXPECT_EQ(TakeCommands(), (Lines{"/sbin/ip6tables-restore", "/sbin/iptables-restore"}));

    EXPECT_TRUE(ipt.LoadFullBlocking());
    EXPECT_EQ(lastOfEachChain(Ipv4Rules()), blockingLines);
    EXPECT_EQ(lastOfEachChain(Ipv6Rules()), blockingLines);
    EXPECT_NE(
        std::find(Ipv4Rules().begin(), Ipv4Rules().end(), "-A INPUT -p tcp -m tcp --dport 25004 -j ACCEPT"),
        Ipv4Rules().end());
    // The rejected set's restore files stay for a look at what was refused.
    EXPECT_EQ(Content(settings_.kernel.ipv4RestoreFile), restoreFile);
}

TEST_F(IptInitTest, SensorIsStartedRestartedReloadedAndStopped) {
    std::ofstream(settings_.sensorConfigFile) << "config x\n";
    IptInit& ipt = Make();

    // Watched and local: the engine runs the sensor itself, and restarts it on every application.
    SetSettings(0, 1);
    SetAgentAddress("127.0.0.1");
    ASSERT_TRUE(ipt.Init());
    EXPECT_EQ(TakeCommands(), Plus(kLoad, kSave));
    const std::string start = "start -Q -c " + settings_.sensorConfigFile + " -f";
    WaitForSensorLog(1);
    EXPECT_EQ(SensorLog(), Lines{start});
    EXPECT_EQ(Content(settings_.sensorConfigFile), "config x\nrequired\n");
    EXPECT_EQ(Content(settings_.sensorRulesFile), "# rules 0\n");

    ASSERT_TRUE(ipt.Init());
    WaitForSensorLog(3);
    EXPECT_EQ(SensorLog(), (Lines{start, "TERM", start}));

    // Another sensor address, or watching off: a sensor run by others is asked to reload.
    TakeCommands();
    SetAgentAddress("10.0.0.5");
    ASSERT_TRUE(ipt.Init());
    EXPECT_EQ(TakeCommands(), Plus(kLoad, {"pkill -SIGHUP -n fake-sensor"}));

    // Firewall off stops the sensor the engine started.
    SetAgentAddress("127.0.0.1");
    ASSERT_TRUE(ipt.Init());
    WaitForSensorLog(5);
    SetSettings(3, 1);
    ASSERT_TRUE(ipt.Init());
    const Lines log = SensorLog();
    EXPECT_EQ(log.size(), 6u);
    EXPECT_EQ(log.back(), "TERM");
    EXPECT_EQ(std::count(log.begin(), log.end(), "TERM"), std::count(log.begin(), log.end(), start));
}

TEST_F(IptInitTest, SensorThatIgnoresTermIsKilledAndReaped) {
    std::ofstream(settings_.sensorProgram, std::ios::trunc)
        << "#!/bin/sh\ntrap '' TERM\nwhile :; do sleep 0.05; done\n";
    SetSettings(0, 1);
    SetAgentAddress("127.0.0.1");
    IptInit& ipt = Make();
    ASSERT_TRUE(ipt.Init());
    std::this_thread::sleep_for(milliseconds(100));  // let the shell set its trap
    const auto before = std::chrono::steady_clock::now();
    ipt.try_to_turn_off_snort();
    EXPECT_GE(std::chrono::steady_clock::now() - before, settings_.sensorStopGrace);
    FILE* ps = popen("pgrep -c fake-sensor", "r");
    char count[16] = {};
    ASSERT_NE(fgets(count, sizeof count, ps), nullptr);
    pclose(ps);
    EXPECT_STREQ(count, "0\n");
}

TEST_F(IptInitTest, WithoutASensorConfigurationNoSensorFilesAreWritten) {
    IptInit& ipt = Make();
    ASSERT_TRUE(ipt.Init());
    EXPECT_FALSE(Exists(settings_.sensorConfigFile));
    EXPECT_FALSE(Exists(settings_.sensorRulesFile));
}

}  // namespace
