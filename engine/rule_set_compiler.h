#pragma once

#include <optional>
#include <string>

#include "compiled_rule_set.h"

struct sqlite3;

namespace rule_tools {

// Compiles the enabled rules of network mode `netMode` (0, 1, 2, or 4 = full blocking, whose
// rule sets end in DROP for every chain) read from the configuration database. Mode 3 (firewall
// off) is never compiled: the caller flushes instead.
// nullopt when the database could not be read: a failed read never yields a partial or wider set.
// A rule that cannot be compiled without widening it is left out, with a log line.
std::optional<CompiledRuleSet> CompileRuleSet(sqlite3* db, int netMode);

// The sensor configuration text with the texts the engine requires appended when missing;
// everything else in it is left as it was.
std::string WithRequiredSensorConfig(const std::string& netConf);

}  // namespace rule_tools
