#include "check_update_settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTest>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "console_test_access.h"
#include "log_capture.h"
#include "temp_folder.h"

namespace {

using namespace std::chrono_literals;
constexpr int kWaitMs = 5000;
constexpr uid_t kStranger = 65534;
const QString kSkipped = QStringLiteral("skipping the configuration-change notifications");
const QString kLeftAlone = QStringLiteral(" is not the server's marker, left alone");

// The permission bits of what the path names itself (a link is not followed); 0 when there is nothing.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

class CheckUpdateSettingsTest : public ::testing::Test {
  protected:
    void TearDown() override { ConsoleTestAccess::ForgetWatcher(); }

    // A watcher of `folder` whose notifications are counted on the thread that emits them, as they are
    // emitted: also those that come while the marker still stands.
    CheckUpdateSettings* Watcher(std::chrono::milliseconds period) {
        CheckUpdateSettings* watcher = ConsoleTestAccess::UseWatcher(QString::fromStdString(folder), period);
        QObject::connect(watcher, &CheckUpdateSettings::needUpdate, [this] {
            if (Exists(marker)) ++notifiedBeforeRemoval;
            ++notified;
        });
        return watcher;
    }

    TempFolder scratch;
    const std::string folder = scratch / "wdl";
    const std::string marker = folder + "/upd_interface.lock";
    std::atomic<int> notified{0};
    std::atomic<int> notifiedBeforeRemoval{0};
};

TEST_F(CheckUpdateSettingsTest, MakesTheSharedFolderAndTellsOfEachMarkerOnce) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to raise the server's markers";
    CheckUpdateSettings* watcher = Watcher(20ms);
    watcher->Start();
    // The folder is the server's sign that a console listens: everyone's console uses it, and nobody may
    // remove or replace what another put there.
    const auto openToAll = [&] {
        struct stat st {};
        return lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 07777) == 01777;
    };
    ASSERT_TRUE(QTest::qWaitFor(openToAll, kWaitMs));

    for (int round = 1; round <= 2; ++round) {
        scratch.Write("wdl/upd_interface.lock", "");
        ASSERT_TRUE(QTest::qWaitFor([&] { return notified == round; }, kWaitMs)) << "round " << round;
        EXPECT_FALSE(Exists(marker));
    }
    watcher->Stop();
    EXPECT_EQ(notified, 2);
    // Gone before the models hear of it: a marker raised while they reload is seen in the next round.
    EXPECT_EQ(notifiedBeforeRemoval, 0);
}

// What stands at the marker's path and cannot be taken is told at most once: a folder is no marker at all,
// and in root's sticky folder the console of another user may not remove the server's marker, so it tells
// each such marker once, and the next one that the server raises (a new file) once more.
TEST_F(CheckUpdateSettingsTest, WhatCannotBeTakenIsToldOnce) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to be root's console and another user's";
    ASSERT_EQ(chmod(scratch.Path().c_str(), 0755), 0);
    CheckUpdateSettings* watcher = Watcher(1h);
    // Root's console made the folder.
    ConsoleTestAccess::RunWatcherRound(watcher);
    ASSERT_EQ(ModeOf(folder), 01777u);
    const auto roundsAsStranger = [&](int rounds) {
        ASSERT_EQ(seteuid(kStranger), 0);
        for (int round = 0; round < rounds; ++round) ConsoleTestAccess::RunWatcherRound(watcher);
        ASSERT_EQ(seteuid(0), 0);
    };

    std::filesystem::create_directories(marker + "/inside");
    LogCapture log;
    for (int round = 0; round < 3; ++round) ConsoleTestAccess::RunWatcherRound(watcher);
    EXPECT_EQ(notified, 0);
    EXPECT_TRUE(Exists(marker + "/inside"));
    EXPECT_EQ(log.Text().count(kLeftAlone), 1) << log.Text().toStdString();
    std::filesystem::remove_all(marker);

    for (int raised = 1; raised <= 2; ++raised) {
        SCOPED_TRACE(raised);
        // As the server raises it: a new file of root's each time (put in place whole, so that it cannot
        // have the number of the one before).
        std::filesystem::rename(scratch.Write("wdl/raised", ""), marker);
        roundsAsStranger(3);
        EXPECT_EQ(notified, raised);
        EXPECT_TRUE(Exists(marker));
    }
    EXPECT_EQ(log.Text().count("Error remove file lock: Operation not permitted"), 2)
        << log.Text().toStdString();
    // Root's console takes it, and does not tell it again.
    ConsoleTestAccess::RunWatcherRound(watcher);
    EXPECT_FALSE(Exists(marker));
    EXPECT_EQ(notified, 2);
}

// Anyone may put something at the marker's path in the shared folder; the console takes only what the server
// raised as root. Anything else stays as it is, told once, and the server's next marker is taken all the
// same.
TEST_F(CheckUpdateSettingsTest, OnlyRootsMarkerIsTaken) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to be root's console and to plant things of another user";
    const std::string rootsFile = scratch.Write("roots-file", "");
    const auto ofStranger = [&](const std::function<int()>& make) {
        return [&, make] {
            ASSERT_EQ(make(), 0);
            ASSERT_EQ(lchown(marker.c_str(), kStranger, kStranger), 0);
        };
    };
    struct plant_case_t {
        const char* what;
        std::function<void()> plant;
    };
    const std::vector<plant_case_t> cases = {
        {"a file of another user", ofStranger([&] { return close(creat(marker.c_str(), 0644)); })},
        {"a link of another user to a file of root's",
         ofStranger([&] { return symlink(rootsFile.c_str(), marker.c_str()); })},
        {"a folder of another user", ofStranger([&] { return mkdir(marker.c_str(), 0755); })},
        {"a FIFO of another user", ofStranger([&] { return mkfifo(marker.c_str(), 0644); })},
        {"a second name of a file of root's", [&] { ASSERT_EQ(link(rootsFile.c_str(), marker.c_str()), 0); }},
    };
    CheckUpdateSettings* watcher = Watcher(1h);
    ConsoleTestAccess::RunWatcherRound(watcher);
    ASSERT_EQ(ModeOf(folder), 01777u);
    for (const plant_case_t& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(marker);
        c.plant();
        struct stat planted {};
        ASSERT_EQ(lstat(marker.c_str(), &planted), 0);

        LogCapture log;
        for (int round = 0; round < 3; ++round) ConsoleTestAccess::RunWatcherRound(watcher);
        EXPECT_EQ(notified, 0);
        struct stat after {};
        ASSERT_EQ(lstat(marker.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, planted.st_ino);
        EXPECT_EQ(log.Text().count(kLeftAlone), 1) << log.Text().toStdString();
    }
    EXPECT_EQ(TempFolder::Read(rootsFile), "");

    // As the server raises it.
    std::filesystem::remove_all(marker);
    std::filesystem::rename(scratch.Write("wdl/raised", ""), marker);
    ConsoleTestAccess::RunWatcherRound(watcher);
    EXPECT_EQ(notified, 1);
    EXPECT_FALSE(Exists(marker));
}

TEST_F(CheckUpdateSettingsTest, StopEndsTheThreadInTheMiddleOfItsPause) {
    CheckUpdateSettings* watcher = Watcher(std::chrono::hours(1));
    watcher->Start();
    // Once the first round has made the folder, the thread sits in its hour-long pause.
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::is_directory(folder); }, kWaitMs));
    watcher->Stop();
    watcher->Start();
    watcher->Stop();
}

// Whoever comes first may put anything at the folder's path in /tmp: the console then neither changes it
// nor what it leads to, takes no marker from it and says why once.
TEST_F(CheckUpdateSettingsTest, LeavesAFolderThatIsNotItsOwnAlone) {
    struct case_t {
        const char* what;
        bool needsRoot;
        // Puts something at `folder`; returns the folder behind it, where a marker is put.
        std::function<std::string()> plant;
        const char* reason;
    };
    const std::vector<case_t> cases = {
        {"a link to a private folder", false,
         [&] {
             const std::string target = scratch / "private";
             std::filesystem::create_directory(target);
             std::filesystem::create_directory_symlink(target, folder);
             return target;
         },
         "is a link or not a folder"},
        {"a folder of another user", true,
         [&] {
             std::filesystem::create_directory(folder);
             EXPECT_EQ(chown(folder.c_str(), kStranger, kStranger), 0);
             return folder;
         },
         "belongs to user 65534"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        // Only root can give a folder to another user.
        if (c.needsRoot && geteuid() != 0) continue;
        std::filesystem::remove_all(folder);
        const std::string behind = c.plant();
        ASSERT_EQ(chmod(behind.c_str(), 0700), 0);
        scratch.Write(behind.substr(scratch.Path().size() + 1) + "/upd_interface.lock", "");
        const mode_t planted = ModeOf(folder);
        CheckUpdateSettings* watcher = Watcher(1h);
        notified = 0;

        LogCapture log;
        for (int round = 0; round < 3; ++round) ConsoleTestAccess::RunWatcherRound(watcher);

        EXPECT_EQ(notified, 0);
        EXPECT_EQ(ModeOf(behind), 0700u);
        EXPECT_EQ(ModeOf(folder), planted);
        EXPECT_TRUE(Exists(behind + "/upd_interface.lock"));
        EXPECT_EQ(log.Text().count(kSkipped), 1) << log.Text().toStdString();
        EXPECT_TRUE(log.Text().contains(QString::fromLatin1(c.reason))) << log.Text().toStdString();
    }
}

// A link that appears at the path between the look and the making (a user flapping one while the console
// starts) is never followed: the folder it leads to keeps its mode and its marker.
TEST_F(CheckUpdateSettingsTest, ALinkSwappedInWhileTheFolderIsMadeIsNeverFollowed) {
    const std::string target = scratch / "private";
    std::filesystem::create_directory(target);
    ASSERT_EQ(chmod(target.c_str(), 0700), 0);
    scratch.Write("private/upd_interface.lock", "");
    CheckUpdateSettings* watcher = Watcher(1h);

    LogCapture log;
    std::atomic<bool> done{false};
    std::thread flapper([&] {
        while (!done) {
            if (symlink(target.c_str(), folder.c_str()) == 0) unlink(folder.c_str());
        }
    });
    for (int round = 0; round < 2000 && ModeOf(target) == 0700 && Exists(target + "/upd_interface.lock");
         ++round) {
        ConsoleTestAccess::RunWatcherRound(watcher);
        // The folder that the round made goes, so that the next round makes it again.
        rmdir(folder.c_str());
    }
    done = true;
    flapper.join();

    EXPECT_EQ(ModeOf(target), 0700u);
    EXPECT_TRUE(Exists(target + "/upd_interface.lock"));
    EXPECT_EQ(notified, 0);
}

}  // namespace
