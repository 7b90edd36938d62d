#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "child_process.h"

// How rule application runs a tool: argv, standard input/output descriptors; returns the exit
// status as child_process_t::Run does. Tests wrap the real one to record the command sequence.
using CommandRunner =
    std::function<int(const std::vector<std::string>& argv, const child_process_t::Options& io)>;

// A rule set of a million lines takes the restore tools tens of seconds to read; the limit is only
// there so that a hung tool cannot hold rule application for ever. Once a tool has all its input, a
// much shorter one applies (restore_run_t).
inline constexpr std::chrono::milliseconds kRuleToolTimeout{300000};

inline int RunCommand(const std::vector<std::string>& argv, const child_process_t::Options& io) {
    return child_process_t::Run(argv, io, kRuleToolTimeout);
}
