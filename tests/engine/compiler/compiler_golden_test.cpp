/*
 * Compiles each golden fixture and compares its IPv4 and IPv6 restore texts and its sensor rules
 * with the stored expected files. With PW_UPDATE_GOLDEN set, it overwrites those files and checks
 * nothing.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "compiler_fixtures.h"

namespace {

// PW_UPDATE_GOLDEN=1 rewrites the expected files from what the compiler writes now; review the diff.
void Check(const golden_case_t& golden, const std::string& suffix, const std::string& actual) {
    const std::string path = GoldenPath(golden, suffix);
    // Any value, even "0", counts as set, since only a null from getenv is tested.
    if (std::getenv("PW_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    EXPECT_EQ(ReadTextFile(path), actual) << path;
}

TEST(CompilerGolden, EveryFixtureCompilesToItsExpectedFiles) {
    for (const golden_case_t& golden : GoldenCases()) {
        SCOPED_TRACE(golden.fixture + " mode " + std::to_string(golden.mode));
        const CompiledRuleSet compiled = CompileGolden(golden);
        Check(golden, "iptables", compiled.ipv4Restore);
        Check(golden, "ip6tables", compiled.ipv6Restore);
        Check(golden, "rules", compiled.sensorRules);
    }
}

}  // namespace
