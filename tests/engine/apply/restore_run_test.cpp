// A restore tool's run fed from memory, with stand-in tools (sh): what the tool reads and when, and
// what is reported of a failure. The real tools against the kernel: ipt_init_test.cpp.
#include "restore_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "temp_folder.h"

namespace {

using Input = restore_run_t::Input;
using std::chrono::milliseconds;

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

// Waits until the file at `path` holds at least `size` bytes.
void WaitForSize(const std::string& path, size_t size) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (FileSize(path) < size && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TEST(RestoreRun, HeldBackCommitReachesTheToolOnlyWhenCommitted) {
    TempFolder folder;
    const std::string text = LargeTable();
    const std::string body = text.substr(0, text.size() - std::string("COMMIT\n").size());
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "committed" : "abandoned");
        const std::string copy = folder / (commit ? "committed" : "abandoned");
        const restore_text_t whole(text);
        restore_run_t run(RunCommand, {"sh", "-c", "cat >" + copy}, whole, Input::kHoldCommit);
        // Everything before COMMIT arrives while the caller goes on; COMMIT does not.
        WaitForSize(copy, body.size());
        EXPECT_EQ(TempFolder::Read(copy), body);
        EXPECT_EQ(run.Finish(commit), commit) << "an abandoned run is never a success";
        EXPECT_EQ(run.HandedWhole(), commit);
        EXPECT_EQ(TempFolder::Read(copy), commit ? text : body);
    }
}

TEST(RestoreRun, TheToolReadsEachPieceWhileTheTextIsStillBeingMade) {
    TempFolder folder;
    const std::string copy = folder / "read";
    const std::string text = LargeTable();
    const size_t commitAt = text.size() - std::string("COMMIT\n").size();
    restore_text_t made;
    restore_run_t run(RunCommand, {"sh", "-c", "cat >" + copy}, made, Input::kHoldCommit);
    // Line by line, as the compiler writes.
    for (size_t start = 0; start < commitAt;) {
        const size_t end = text.find('\n', start) + 1;
        made.Open() += text.substr(start, end - start);
        made.Offer();
        start = end;
    }
    // Every piece but the last one handed over, which may hold the last line, reaches the tool while the
    // text is still open.
    ASSERT_GT(made.Size(), 4 * restore_text_t::kPieceBytes);
    const size_t unheld = made.Size() - restore_text_t::kPieceBytes - 64;
    WaitForSize(copy, unheld);
    EXPECT_GE(FileSize(copy), unheld);
    EXPECT_LE(FileSize(copy), made.Size());
    made.Open() += "COMMIT\n";
    made.Close();
    EXPECT_TRUE(run.Finish(true));
    EXPECT_EQ(TempFolder::Read(copy), text);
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
    const restore_text_t text(LargeTable());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restore_run_t run(RunCommand, {"sh", "-c", c.script}, text, Input::kWhole);
        EXPECT_EQ(run.Finish(true), c.succeeds);
        if (!c.succeeds) {
            EXPECT_EQ(run.Failure(), c.failure);
        }
    }
}

// A tool that reads its input `bytes` at a time, and sleeps `seconds` after each (one process, so that the
// pace holds on a busy machine).
std::string ReadingAtAPace(int bytes, const std::string& seconds) {
    return "exec perl -e 'while (sysread(STDIN, $_, " + std::to_string(bytes) +
           ")) { select(undef, undef, undef, " + seconds + ") }'";
}

TEST(RestoreRun, AToolThatStopsReadingOrDoesNotEndWithAllItsInputIsEndedPastItsLimit) {
    struct Case {
        std::string name;
        std::string script;
        Input input;
        bool commit;
        bool large;  // a text that the tool cannot take in at once
        bool succeeds;
        std::string failure;
        milliseconds limit = milliseconds(200);
    };
    const std::vector<Case> cases = {
        {"hangs after its COMMIT", "cat >/dev/null; exec sleep 3600", Input::kHoldCommit, true, false, false,
         "it did not end within 200 ms of its last line"},
        {"hangs after its whole text", "cat >/dev/null; exec sleep 3600", Input::kWhole, true, false, false,
         "it did not end within 200 ms of its last line"},
        {"hangs after it was let go", "cat >/dev/null; exec sleep 3600", Input::kHoldCommit, false, false,
         false, "it did not end within 200 ms of its last line"},
        // A second more for each MiB.
        {"hangs after a large text", "cat >/dev/null; exec sleep 3600", Input::kHoldCommit, true, true, false,
         "it did not end within 3200 ms of its last line"},
        // The end limit runs from the end of the input, however long the tool took to read it, as long as it
        // kept reading at a fair pace: here about 2 MiB/s, past the limit in all, never pausing near it.
        {"reads slowly", ReadingAtAPace(65536, "0.03"), Input::kHoldCommit, true, true, true, "",
         milliseconds(1000)},
        // Reading too slowly for as long, never stopping for the limit, ends it all the same: here about 160
        // KiB/s, where it earns a second only for each MiB.
        {"reads too slowly", ReadingAtAPace(8192, "0.05"), Input::kHoldCommit, true, true, false,
         "it read its input too slowly: more than 3 s and a second per MiB", milliseconds(3000)},
        // A tool that stops reading what it is offered is ended once it did for the limit, whenever that is.
        {"stops reading", "head -c 65536 >/dev/null; exec sleep 3600", Input::kHoldCommit, true, true, false,
         "it stopped reading its input for 200 ms"},
        {"stops reading its whole text", "head -c 65536 >/dev/null; exec sleep 3600", Input::kWhole, true,
         true, false, "it stopped reading its input for 200 ms"},
        {"never starts reading", "exec sleep 3600", Input::kHoldCommit, true, true, false,
         "it stopped reading its input for 200 ms"},
    };
    const restore_text_t small("*filter\n-A INPUT -j DROP\nCOMMIT\n");
    const restore_text_t large(LargeTable());
    ASSERT_EQ(large.Size() >> 20, 3u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restore_run_t run(RunCommand, {"sh", "-c", c.script}, c.large ? large : small, c.input, c.limit);
        EXPECT_EQ(run.Finish(c.commit), c.succeeds);
        if (!c.succeeds) {
            EXPECT_EQ(run.Failure(), c.failure);
        }
    }
}

// A table of about `bytes` bytes.
std::string TableOf(size_t bytes) {
    std::string text = "*filter\n";
    for (int line = 0; text.size() < bytes; ++line)
        text += "-A INPUT -p tcp --dport " + std::to_string(line % 65536) + " -j DROP\n";
    return text + "COMMIT\n";
}

// How much a socket of this system holds before a writer waits.
size_t SocketBuffer() {
    std::ifstream setting("/proc/sys/net/core/wmem_default");
    size_t bytes = 0;
    setting >> bytes;
    return bytes;
}

TEST(RestoreRun, CommittedTogetherTheSmallerTextCommitsFirstAndTheOtherOnlyAfterItEndedWell) {
    TempFolder folder;
    const std::string small = folder / "small", large = folder / "large";
    const restore_text_t smallText("*filter\n-A INPUT -j DROP\nCOMMIT\n");
    const restore_text_t largeText(LargeTable());
    struct Case {
        std::string name;
        std::string smallTool;
        bool smallLoaded;
        bool largeHanded;
    };
    // The larger text's tool finds the smaller one's end already there, or fails.
    const std::vector<Case> cases = {
        {"both end well", "cat >" + small + " && touch " + small + ".ended", true, true},
        {"the first fails", "cat >" + small + "; exit 1", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restore_run_t larger(RunCommand, {"sh", "-c", "cat >" + large + " && test -e " + small + ".ended"},
                             largeText, Input::kHoldCommit, milliseconds(5000));
        restore_run_t smaller(RunCommand, {"sh", "-c", c.smallTool}, smallText, Input::kHoldCommit,
                              milliseconds(5000));
        ASSERT_TRUE(larger.Fed());
        ASSERT_TRUE(smaller.Fed());
        restore_run_t::CommitTogether(larger, smaller);
        EXPECT_EQ(smaller.Finish(true), c.smallLoaded);
        EXPECT_TRUE(smaller.HandedWhole());
        EXPECT_EQ(larger.Finish(true), c.largeHanded);
        EXPECT_EQ(larger.HandedWhole(), c.largeHanded);
        EXPECT_EQ(larger.Withheld(), !c.largeHanded);
        EXPECT_EQ(TempFolder::Read(large).size(), largeText.Size() - (c.largeHanded ? 0 : 7));
        unlink((small + ".ended").c_str());
    }
}

TEST(RestoreRun, CommittedTogetherNeitherIsHandedItsLineWhileOneTakesTooLittleOfItsInput) {
    TempFolder folder;
    const std::string copy = folder / "copy";
    const restore_text_t smallText("*filter\n-A INPUT -j DROP\nCOMMIT\n");
    // All of it fits in the tool's input, and more than a quarter of that waits there: no room for more.
    const restore_text_t unread(TableOf(SocketBuffer() / 2));
    restore_run_t reading(RunCommand, {"sh", "-c", "cat >" + copy}, smallText, Input::kHoldCommit,
                          milliseconds(200));
    restore_run_t stopped(RunCommand, {"sh", "-c", "exec sleep 3600"}, unread, Input::kHoldCommit,
                          milliseconds(200));
    ASSERT_TRUE(reading.Fed());
    ASSERT_TRUE(stopped.Fed());
    restore_run_t::CommitTogether(reading, stopped);
    EXPECT_FALSE(stopped.Finish(true));
    EXPECT_EQ(stopped.Failure(), "it stopped reading its input for 200 ms");
    EXPECT_FALSE(stopped.Withheld());
    EXPECT_FALSE(reading.Finish(true)) << "a run let go without its line is no success";
    EXPECT_TRUE(reading.Withheld());
    EXPECT_FALSE(reading.HandedWhole());
    EXPECT_EQ(TempFolder::Read(copy), "*filter\n-A INPUT -j DROP\n");
}

TEST(RestoreRun, AnUnfinishedRunIsAbandonedWhenItGoes) {
    TempFolder folder;
    const std::string copy = folder / "read";
    {
        const restore_text_t text("*filter\n-A INPUT -j DROP\nCOMMIT\n");
        restore_run_t run(RunCommand, {"sh", "-c", "cat >" + copy}, text, Input::kHoldCommit);
    }
    // Whatever of the text the tool got by then, it never got COMMIT.
    const std::string read = TempFolder::Read(copy);
    EXPECT_EQ(std::string("*filter\n-A INPUT -j DROP\n").rfind(read, 0), 0u) << read;
}

}  // namespace
