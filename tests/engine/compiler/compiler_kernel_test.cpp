// Runs inside tests/sandbox/run: loads what the compiler writes into a real (private) kernel.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "child_process.h"
#include "compiler_fixtures.h"
#include "fake_network_lookup.h"
#include "random_rule_set.h"
#include "rule_set_compiler.h"

namespace {

// Feeds `text` to the restore tool through a file of our own; the tool's exit status.
int Restore(const char* tool, const std::string& text, bool testOnly) {
    // mkstemp fills in the six X's and opens the file. Unlinking it at once leaves only the open
    // descriptor, so nothing is left in /tmp however the test ends.
    char path[] = "/tmp/restore-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return -1;
    unlink(path);
    // A short write or a failed rewind returns -1, which never equals the expected status 0. The
    // rewind makes the tool read from the first byte.
    if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
        lseek(fd, 0, SEEK_SET) != 0) {
        close(fd);
        return -1;
    }
    std::vector<std::string> argv = {tool};
    // With --test the restore tool only parses and builds the tables without committing them.
    if (testOnly) argv.push_back("--test");
    const int status = child_process_t::Run(argv, fd, std::chrono::seconds(120));
    close(fd);
    return status;
}

class CompilerKernel : public ::testing::Test {
  protected:
    void SetUp() override {
        // PW_CALLS_LOG is set only inside that sandbox; without it both tests of this fixture are
        // skipped.
        if (std::getenv("PW_CALLS_LOG") == nullptr) GTEST_SKIP() << "runs only inside tests/sandbox/run";
    }
};

TEST_F(CompilerKernel, EveryFixtureLoads) {
    for (const golden_case_t& golden : GoldenCases()) {
        SCOPED_TRACE(golden.fixture + " mode " + std::to_string(golden.mode));
        const CompiledRuleSet compiled = CompileGolden(golden);
        // Golden fixtures are really loaded (testOnly is false), while random sets further down
        // are only parsed.
        EXPECT_EQ(Restore("iptables-restore", compiled.ipv4Restore, false), 0);
        EXPECT_EQ(Restore("ip6tables-restore", compiled.ipv6Restore, false), 0);
    }
}

TEST_F(CompilerKernel, RandomRuleSetsLoadAndInvalidValuesNeverBreakALoad) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RandomRuleSet generator(seed, seed % 2 == 0);
        const RuleSetInput input = generator.Make(30);
        FakeNetworkLookup network = FakeNetworkLookup::Standard();
        // Seeds with seed % 5 == 3 use mode 4, the rest use seed % 3: seed 8 gives 4 and seed 7
        // gives 1. Hostile values come on even seeds, and the last Compile argument is false on
        // every fourth seed.
        const int mode = static_cast<int>(seed % 5 == 3 ? 4 : seed % 3);
        const CompiledRuleSet compiled =
            rule_tools::RuleSetCompiler(network).Compile(input, mode, seed % 4 != 0);
        EXPECT_EQ(Restore("iptables-restore", compiled.ipv4Restore, true), 0);
        EXPECT_EQ(Restore("ip6tables-restore", compiled.ipv6Restore, true), 0);
    }
}

}  // namespace
