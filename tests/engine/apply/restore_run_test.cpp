// A restore tool's run fed from memory, with stand-in tools (sh): what the tool reads and when, and
// what is reported of a failure. The real tools against the kernel: ipt_init_test.cpp.
#include "restore_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "temp_folder.h"

namespace {

using Input = restore_run_t::Input;

// Lines enough to fill the socket between engine and tool many times over.
std::string LargeTable() {
    std::string text = "*filter\n:INPUT ACCEPT [0:0]\n";
    for (int line = 0; line < 100000; ++line)
        text += "-A INPUT -p tcp --dport " + std::to_string(line) + " -j DROP\n";
    return text + "COMMIT\n";
}

size_t FileSize(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? static_cast<size_t>(status.st_size) : 0;
}

TEST(RestoreRun, HeldBackCommitReachesTheToolOnlyWhenCommitted) {
    TempFolder folder;
    const std::string text = LargeTable();
    const std::string body = text.substr(0, text.size() - std::string("COMMIT\n").size());
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "committed" : "abandoned");
        const std::string copy = folder / (commit ? "committed" : "abandoned");
        restore_run_t run(RunCommand, {"sh", "-c", "cat >" + copy}, text, Input::kHoldCommit);
        // Everything before COMMIT arrives while the caller goes on; COMMIT does not.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (FileSize(copy) < body.size() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(TempFolder::Read(copy), body);
        EXPECT_EQ(run.Finish(commit), commit) << "an abandoned run is never a success";
        EXPECT_EQ(TempFolder::Read(copy), commit ? text : body);
    }
}

TEST(RestoreRun, WholeTextIsReadAndTheStatusAndComplaintAreReported) {
    struct Case {
        std::string name;
        std::string script;
        bool succeeds;
        std::string failure;
    };
    const std::vector<Case> cases = {
        {"reads everything", "wc -l | grep -qx 100003", true, ""},
        {"rejects, with a complaint",
         "cat >/dev/null; printf 'line 5 failed\\n\\n\\033[2Jtry again\\n' >&2; exit 2", false,
         "exit status 2: line 5 failed | \\x1b[2Jtry again"},
        {"ends before reading its input", "exit 0", true, ""},
        {"is killed", "kill -KILL $$", false, "exit status 137"},
    };
    const std::string text = LargeTable();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restore_run_t run(RunCommand, {"sh", "-c", c.script}, text, Input::kWhole);
        EXPECT_EQ(run.Finish(true), c.succeeds);
        if (!c.succeeds) {
            EXPECT_EQ(run.Failure(), c.failure);
        }
    }
}

TEST(RestoreRun, AnUnfinishedRunIsAbandonedWhenItGoes) {
    TempFolder folder;
    const std::string copy = folder / "read";
    {
        restore_run_t run(RunCommand, {"sh", "-c", "cat >" + copy}, "*filter\n-A INPUT -j DROP\nCOMMIT\n",
                          Input::kHoldCommit);
    }
    // Whatever of the text the tool got by then, it never got COMMIT.
    const std::string read = TempFolder::Read(copy);
    EXPECT_EQ(std::string("*filter\n-A INPUT -j DROP\n").rfind(read, 0), 0u) << read;
}

}  // namespace
