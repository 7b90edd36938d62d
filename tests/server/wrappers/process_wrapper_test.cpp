#include "process_wrapper.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "request_scope.h"

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Processes of the group that are still alive (zombies waiting for their reaper do not count).
int LiveMembers(pid_t group) {
    int live = 0;
    const QDir proc("/proc");
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // pid (comm) state ppid pgrp ...; comm may hold blanks, so read after its closing parenthesis.
        const QString text = QString::fromUtf8(stat.readAll());
        const QStringList fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields[2].toInt() == group && fields[0] != "Z" && fields[0] != "X") ++live;
    }
    return live;
}

// Waits a moment for SIGKILL to take effect.
bool GroupEnds(pid_t group) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (LiveMembers(group) == 0) return true;
        std::this_thread::sleep_for(milliseconds(20));
    }
    return false;
}

TEST(ProcessWrapper, ReturnsStandardOutputOnly) {
    process_wrapper_t process;
    struct Case {
        const char* command;
        QString output;
    };
    const std::vector<Case> cases = {
        {"echo word", "word\n"},
        {"echo out; echo err >&2", "out\n"},
        {"printf 'a\\0b'", "a"},
        {"printf 'снег'", "снег"},
        {"cat", ""},  // standard input is empty
        {"echo one | tr o O", "One\n"},
        {"exit 3", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(process.execute(c.command), c.output);
    }
}

TEST(ProcessWrapper, TellsAnEndedCommandFromATimedOutOne) {
    process_wrapper_t process(milliseconds(300));
    QString output = "old";
    EXPECT_TRUE(process.try_execute("echo done; exit 1", output));
    EXPECT_EQ(output, "done\n");
    EXPECT_FALSE(process.try_execute("echo partial; sleep 30", output));
    EXPECT_EQ(output, "partial\n");
}

TEST(ProcessWrapper, OutputBeyondTheCapIsDropped) {
    // The second command's first byte comes alone, so that the pipe's chunks cross the cap mid-way.
    for (const char* command : {"head -c 6000000 /dev/zero | tr '\\0' a",
                                "printf a; sleep 0.2; head -c 6000000 /dev/zero | tr '\\0' a"}) {
        SCOPED_TRACE(command);
        process_wrapper_t process;
        const QString output = process.execute(command);
        EXPECT_EQ(output.size(), process_wrapper_t::kMaxOutputBytes);
    }
}

TEST(ProcessWrapper, ATimedOutPipelineIsEndedWithItsWholeGroup) {
    process_wrapper_t process(milliseconds(300));
    const Clock::time_point start = Clock::now();
    // The shell prints its pid (its group's id), then waits on a pipeline that never ends.
    const QString output = process.execute("echo $$; sleep 30 | sleep 30; echo late");
    EXPECT_LT(Clock::now() - start, milliseconds(5000));
    ASSERT_TRUE(output.endsWith('\n')) << output.toStdString();
    const pid_t group = pid_t(output.trimmed().toInt());
    ASSERT_GT(group, 1);
    EXPECT_TRUE(GroupEnds(group));
}

TEST(ProcessWrapper, ChildrenLeftBehindByAFinishedShellAreEnded) {
    process_wrapper_t process;
    const Clock::time_point start = Clock::now();
    const QString output = process.execute("echo $$; sleep 30 >/dev/null &");
    EXPECT_LT(Clock::now() - start, milliseconds(5000));
    const pid_t group = pid_t(output.trimmed().toInt());
    ASSERT_GT(group, 1);
    EXPECT_TRUE(GroupEnds(group));
}

// A command run for a request ends with the request: when it is due, and when it is given up (its
// connection closed), long before the command's own time limit.
TEST(ProcessWrapper, ACommandForARequestEndsWithTheRequest) {
    process_wrapper_t process;
    std::atomic<bool> givenUp{false};
    struct Case {
        const char* name;
        Clock::duration due;
        bool giveUp;
    };
    for (const Case& c :
         {Case{"due", milliseconds(300), false}, Case{"given up", std::chrono::hours(1), true}}) {
        SCOPED_TRACE(c.name);
        givenUp = false;
        const Clock::time_point start = Clock::now();
        std::thread giver([&] {
            std::this_thread::sleep_for(milliseconds(300));
            givenUp = c.giveUp;
        });
        QString output;
        bool ended = true;
        {
            const RequestScope scope(start + c.due, [&] { return givenUp.load(); });
            ended = process.try_execute("echo $$; sleep 30 | sleep 30", output);
        }
        giver.join();
        EXPECT_FALSE(ended);
        EXPECT_LT(Clock::now() - start, milliseconds(5000));
        const pid_t group = pid_t(output.trimmed().toInt());
        ASSERT_GT(group, 1) << output.toStdString();
        EXPECT_TRUE(GroupEnds(group));
    }
    // Outside the request nothing of it counts.
    EXPECT_EQ(process.execute("sleep 0.5; echo late"), "late\n");
}

TEST(ProcessWrapper, TheCommandHoldsNoDescriptorOfTheServerButItsStandardStreams) {
    // A descriptor that a library opened without close-on-exec.
    const int held = open("/dev/null", O_RDONLY);
    ASSERT_GE(held, 3);
    process_wrapper_t process;
    EXPECT_EQ(process.execute("[ -e /proc/self/fd/" + QByteArray::number(held) + " ] && echo held"), "");
    close(held);
}

TEST(ProcessWrapper, ChildStartsWithDefaultSignalHandling) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction old {};
    sigaction(SIGINT, &ignore, &old);
    process_wrapper_t process;
    const QString line = process.execute("grep SigIgn /proc/self/status");
    sigaction(SIGINT, &old, nullptr);
    bool parsed = false;
    const qulonglong ignored = line.section(':', 1).trimmed().toULongLong(&parsed, 16);
    ASSERT_TRUE(parsed) << line.toStdString();
    EXPECT_EQ(ignored & (1ull << (SIGINT - 1)), 0u) << line.toStdString();
}

}  // namespace
