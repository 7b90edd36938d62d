#pragma once

#include <string>
#include <vector>

#include "compiled_rule_set.h"

// The fixture rule sets with their expected files: tests/engine/compiler/compiler_golden/<fixture>/ holds
// fixture.sql (run on fresh shipped databases) and, per network mode compiled, the expected
// restore texts and sensor rules.
struct golden_case_t {
    std::string fixture;
    int mode;
};

const std::vector<golden_case_t>& GoldenCases();

// "<fixture>/mode<N>.<suffix>" under the golden folder.
std::string GoldenPath(const golden_case_t& golden, const std::string& suffix);

// Compiles a fixture from a fresh database, with the standard fake network and the sensor installed.
CompiledRuleSet CompileGolden(const golden_case_t& golden);

std::string ReadTextFile(const std::string& path);
