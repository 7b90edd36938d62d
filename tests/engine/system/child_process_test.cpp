/*
 * Tests child_process_t, which starts programs from an argument vector without a shell. The static
 * Run waits and returns the exit status, 128 plus the signal number for a killed child, or
 * kFailed. An instance started with Start is observed with Pid and IsRunning and ended with Wait
 * or Stop. Other tests check what the child inherits: the given standard input, no stray
 * descriptors and no blocked signals.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"

namespace {

using std::chrono::milliseconds;

struct RunCase {
    std::string name;
    std::vector<std::string> argv;
    int expected;
};

// For example, a shell killed by SIGKILL (9) gives 128 + 9 = 137. "a;b" reaches test as one
// argument, so the two sides compare equal and the status is 0.
TEST(ChildProcess, RunReportsExitStatusSignalAndFailure) {
    const std::vector<RunCase> cases = {
        {"success", {"true"}, 0},
        {"exit status", {"sh", "-c", "exit 3"}, 3},
        {"ended by a signal", {"sh", "-c", "kill -KILL $$"}, 128 + SIGKILL},
        {"no such program", {"/nonexistent/program"}, 127},
        {"arguments are not a shell line", {"test", "a;b", "=", "a;b"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int status = child_process_t::Run(c.argv);
        // posix_spawnp reports a missing program either as a failed start or as exit status 127.
        if (c.expected == 127) {
            EXPECT_TRUE(status == 127 || status == child_process_t::kFailed) << status;
        } else {
            EXPECT_EQ(status, c.expected);
        }
    }
}

TEST(ChildProcess, StandardInputComesFromTheGivenDescriptor) {
    FILE* input = tmpfile();
    ASSERT_NE(input, nullptr);
    fputs("expected\n", input);
    fflush(input);
    // The child shares the file's offset, and fputs left it at the end; without rewind, grep would
    // read nothing and exit 1.
    rewind(input);
    EXPECT_EQ(child_process_t::Run({"grep", "-qx", "expected"}, fileno(input)), 0);
    fclose(input);
    // Without one, the child reads /dev/null instead of the engine's own input.
    EXPECT_EQ(child_process_t::Run({"sh", "-c", "read line"}), 1);
}

// The held descriptor is probed from inside the child through /proc/self/fd, under both settings
// of endWithParent, and the child's shell must find it absent.
TEST(ChildProcess, TheChildHoldsNoDescriptorOfTheEngineButItsStandardStreams) {
    // A descriptor that a library opened without close-on-exec.
    const int held = open("/dev/null", O_RDONLY);
    // Descriptors 0 to 2 are the standard streams that the child keeps, so the probe must use a
    // higher number to mean anything.
    ASSERT_GE(held, 3);
    const std::string absent = "[ ! -e /proc/self/fd/" + std::to_string(held) + " ]";
    for (const bool tied : {false, true}) {
        SCOPED_TRACE(tied ? "ends with the engine" : "started on its own");
        child_process_t::Options options;
        options.endWithParent = tied;
        EXPECT_EQ(child_process_t::Run({"/bin/sh", "-c", absent}, options), 0);
    }
    close(held);
}

// SIGTERM is blocked only while Start runs, then the old mask is restored. Stop succeeding within
// two seconds shows the child was not born with SIGTERM blocked, unlike the case where TERM is
// ignored and Stop returns false.
TEST(ChildProcess, BlockedSignalsAreNotInherited) {
    sigset_t term, previous;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &term, &previous), 0);
    child_process_t child;
    ASSERT_TRUE(child.Start({"sleep", "30"}));
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    EXPECT_TRUE(child.Stop(milliseconds(2000)));
    EXPECT_FALSE(child.IsRunning());
}

// The shell ignores TERM, so the 200 ms wait times out and returns kFailed. kill(pid, 0) still
// succeeds on an unreaped zombie, so its failure shows Wait both killed and reaped the child.
TEST(ChildProcess, TimeoutKillsAndReaps) {
    child_process_t child;
    ASSERT_TRUE(child.Start({"sh", "-c", "trap '' TERM; sleep 30"}));
    const pid_t pid = child.Pid();
    EXPECT_EQ(child.Wait(milliseconds(200)), child_process_t::kFailed);
    EXPECT_NE(kill(pid, 0), 0) << "the child must be gone and reaped";
}

TEST(ChildProcess, StopEscalatesToKillForAChildIgnoringTerm) {
    child_process_t child;
    ASSERT_TRUE(child.Start({"sh", "-c", "trap '' TERM; sleep 30"}));
    std::this_thread::sleep_for(milliseconds(100));  // let the shell install its trap
    // Stop returns false when TERM is not enough and it has to kill, yet the child still ends up
    // not running.
    EXPECT_FALSE(child.Stop(milliseconds(200)));
    EXPECT_FALSE(child.IsRunning());
}

}  // namespace
