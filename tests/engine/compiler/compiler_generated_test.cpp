/*
 * Compiles sixty seeded random rule sets, every second one hostile, and checks their output. Each
 * IPv4 and IPv6 restore text may hold only frame lines or chain rule lines drawn from a small
 * character set. Each sensor rule must have the expected head, arrow and ending, and the
 * generator's injection marker must appear nowhere.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "fake_network_lookup.h"
#include "random_rule_set.h"
#include "rule_set_compiler.h"

namespace {

// ASCII letters and digits always pass; any other character passes only if it is listed in
// allowed, so quotes, semicolons and tabs fail.
bool OnlyCharacters(const std::string& text, const std::string& allowed) {
    for (char c : text) {
        const bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alphanumeric && allowed.find(c) == std::string::npos) return false;
    }
    return true;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

// Every line a compilation writes is a frame line or a rule line built only of option tokens.
void ExpectOnlyWellFormedLines(const std::string& text, const std::string& what) {
    const std::vector<std::string> frame = {"*filter", ":INPUT ACCEPT [0:0]", ":FORWARD ACCEPT [0:0]",
                                            ":OUTPUT ACCEPT [0:0]", "COMMIT"};
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (std::find(frame.begin(), frame.end(), line) != frame.end()) continue;
        // Only -A is accepted for INPUT, OUTPUT and FORWARD, and -I only for INPUT and OUTPUT.
        const bool chain = StartsWith(line, "-A INPUT ") || StartsWith(line, "-A OUTPUT ") ||
                           StartsWith(line, "-A FORWARD ") || StartsWith(line, "-I INPUT ") ||
                           StartsWith(line, "-I OUTPUT ");
        // ASSERT in a void helper returns from the helper only, so the first bad line ends the
        // check of this text.
        ASSERT_TRUE(chain && OnlyCharacters(line, " -.:,/!=")) << what << ": " << line;
    }
    ASSERT_EQ(text.find(RandomRuleSet::kInjectionMarker), std::string::npos) << what;
}

void ExpectOnlyWellFormedSensorRules(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // The head is everything before the options block. It may hold brackets and '>' but no
        // quotes.
        const size_t options = line.find(" (msg:\"");
        ASSERT_NE(options, std::string::npos) << line;
        const std::string head = line.substr(0, options);
        ASSERT_TRUE(StartsWith(head, "alert ") || StartsWith(head, "drop ")) << line;
        ASSERT_TRUE(OnlyCharacters(head, " -.:,/[]>")) << line;
        ASSERT_NE(line.find(" -> "), std::string::npos) << line;
        // The marker found above already gives the line at least seven characters, so substr
        // always has an end to take.
        ASSERT_EQ(line.substr(line.size() - 7), "rev:1;)") << line;
    }
    ASSERT_EQ(text.find(RandomRuleSet::kInjectionMarker), std::string::npos);
}

TEST(CompilerGenerated, RandomRuleSetsGiveOnlyWellFormedLines) {
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Even seeds are hostile. The mode cycles 0, 1, 2 with seed % 3, and the last Compile
        // argument is false only for mode 0.
        const bool hostile = seed % 2 == 0;
        RandomRuleSet generator(seed, hostile);
        const RuleSetInput input = generator.Make(30);
        FakeNetworkLookup network = FakeNetworkLookup::Standard();
        const CompiledRuleSet compiled =
            rule_tools::RuleSetCompiler(network).Compile(input, static_cast<int>(seed % 3), seed % 3 != 0);
        ExpectOnlyWellFormedLines(compiled.ipv4Restore, "ipv4");
        ExpectOnlyWellFormedLines(compiled.ipv6Restore, "ipv6");
        ExpectOnlyWellFormedSensorRules(compiled.sensorRules);
    }
}

}  // namespace
