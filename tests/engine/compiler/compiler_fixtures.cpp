/*
 * Shared helpers for the golden tests: the list of fixture and mode pairs, the paths of the
 * expected files under PW_GOLDEN_DIR, and CompileGolden. CompileGolden loads a fixture's SQL into
 * a test database, reads its rule trees for the mode, and compiles them.
 */
#include "compiler_fixtures.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "fake_network_lookup.h"
#include "generate_rules_trees.h"
#include "rule_set_compiler.h"
#include "sqlite_connection.h"
#include "test_database.h"

const std::vector<golden_case_t>& GoldenCases() {
    // A function-local static, built on the first call. One fixture appears here under several
    // modes.
    static const std::vector<golden_case_t> cases = {
        {"shipped", 0},    {"shipped", 2},        {"shipped", 4},        {"documented_examples", 0},
        {"exclusions", 1}, {"ipv6_and_names", 2}, {"invalid_values", 1},
    };
    return cases;
}

std::string GoldenPath(const golden_case_t& golden, const std::string& suffix) {
    return std::string(PW_GOLDEN_DIR) + "/" + golden.fixture + "/mode" + std::to_string(golden.mode) + "." +
           suffix;
}

std::string ReadTextFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // Throws instead of returning empty text, so a missing expected file fails the test rather
    // than comparing equal to an empty output.
    if (!file) throw std::runtime_error("cannot read " + path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

CompiledRuleSet CompileGolden(const golden_case_t& golden) {
    TestDatabase database(ReadTextFile(std::string(PW_GOLDEN_DIR) + "/" + golden.fixture + "/fixture.sql"));
    sqlite_connection_t connection(database.ConfigPath());
    const std::optional<RuleSetInput> input =
        rule_tools::generate_rules_trees(connection.Handle(), golden.mode);
    // When generate_rules_trees returns no value, this exception names the fixture.
    if (!input) throw std::runtime_error("the fixture " + golden.fixture + " could not be read");
    FakeNetworkLookup network = FakeNetworkLookup::Standard();
    // The last argument is fixed to true here, while the generated test varies it.
    return rule_tools::RuleSetCompiler(network).Compile(*input, golden.mode, true);
}
