/*
 * Tests fw::IsProcessAlive, which must match a live process by its whole name, ignore zombies and
 * reject names the kernel could not record. StartNamed runs a copy of sleep under a chosen file
 * name so that name is what the process table shows, and WaitFor polls until the table catches up
 * with a start or a kill.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "process_table.h"
#include "temp_folder.h"

namespace {

// A process named `name`: a copy of sleep under that file name.
pid_t StartNamed(const TempFolder& folder, const std::string& name) {
    const std::string path = folder / name;
    // A copy, not a link, so the executed file's own name is the chosen one; overwrite_existing
    // lets a rerun in the same folder reuse it.
    std::filesystem::copy_file("/bin/sleep", path, std::filesystem::copy_options::overwrite_existing);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl(path.c_str(), name.c_str(), "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// Polls every 10 ms and gives up after 5 s, returning true as soon as the condition holds.
bool WaitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

TEST(ProcessTable, MatchesWholeNamesOfLiveProcessesOnly) {
    TempFolder folder;
    // Unique per run, so that no other process on the machine carries them.
    const std::string name = "pw" + std::to_string(::getpid()) + "Brk";
    // "pw", up to seven pid digits and "Brk" give at most 12 characters, within the 15 that a
    // process name can hold.
    const pid_t pid = StartNamed(folder, name);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitFor([&] { return fw::IsProcessAlive(name.c_str()); }));
    EXPECT_FALSE(fw::IsProcessAlive(name.substr(1).c_str())) << "a part of the name is not the name";
    EXPECT_FALSE(fw::IsProcessAlive(name.substr(0, name.size() - 1).c_str()));
    EXPECT_FALSE(fw::IsProcessAlive((name + ".cpp").c_str()));

    // Killed but not yet reaped: a zombie is not alive.
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    // The wait runs before waitpid, so the killed process is still a zombie here, and it must
    // already count as dead.
    EXPECT_TRUE(WaitFor([&] { return !fw::IsProcessAlive(name.c_str()); }));
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_FALSE(fw::IsProcessAlive(name.c_str()));
}

TEST(ProcessTable, RefusesNamesTheKernelCannotHold) {
    EXPECT_FALSE(fw::IsProcessAlive(nullptr));
    EXPECT_FALSE(fw::IsProcessAlive(""));
    // "a-name-longer-than-15" has 21 characters, more than the 15 a process name keeps, so it
    // could never match.
    EXPECT_FALSE(fw::IsProcessAlive("a-name-longer-than-15"));
}

}  // namespace
