/*
 * Checks that each EngineLog level writer formats its printf-style arguments and writes the line
 * to standard error unchanged, and that trace output depends on the trace switch. Output is
 * compared through gtest's standard error capture.
 */
#include "engine_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "trace_switch.h"

namespace {

struct level_case_t {
    const char* name;
    void (*write)(const char*, ...);
};

TEST(EngineLog, EveryLevelWritesItsLineToStandardErrorAsGiven) {
    const std::vector<level_case_t> cases = {
        {"error", EngineLog::Error}, {"warning", EngineLog::Warning}, {"info", EngineLog::Info}};
    for (const level_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        c.write("Rule %d: skipping %s item %d '%s'\n", 7, "source address", 3, "10.0.0.300");
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Rule 7: skipping source address item 3 '10.0.0.300'\n");
    }
}

TEST(EngineLog, TraceLinesAreWrittenOnlyWhenTheSwitchIsOn) {
    testing::internal::CaptureStderr();
    EngineLog::Trace("%s QUERY: %s\n", "rules", "SELECT 1");
    // The expected text follows whatever the switch reports in this run, so the test holds with
    // tracing on or off.
    const std::string expected = TraceSwitch::Enabled() ? "rules QUERY: SELECT 1\n" : "";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
}

}  // namespace
