#include "check_update_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <QTest>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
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

// The watcher stands in the test's place for the server's folder: a folder of the test's user that nobody
// else may write, and the marker in it, raised as the server raises it.
class CheckUpdateSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override { std::filesystem::create_directory(folder); }
    void TearDown() override { ConsoleTestAccess::ForgetWatcher(); }

    // A watcher of `folder` whose notifications are counted on the thread that emits them.
    CheckUpdateSettings* Watcher(std::chrono::milliseconds period = 1h) {
        CheckUpdateSettings* watcher =
            ConsoleTestAccess::UseWatcher(QString::fromStdString(folder), geteuid(), period);
        QObject::connect(watcher, &CheckUpdateSettings::needUpdate, [this] { ++notified; });
        return watcher;
    }

    // As the server raises it: a new file, written beside the marker and renamed over it.
    void Raise() const { std::filesystem::rename(scratch.Write("server/raised", ""), marker); }

    TempFolder scratch;
    const std::string folder = scratch / "server";
    const std::string marker = folder + "/upd_interface.lock";
    std::atomic<int> notified{0};
};

// What the test does between the watcher's rounds.
enum class Step { kLook, kRaise, kRaiseOthersMayWrite, kRaiseOfStranger, kPlantFolder, kPlantLink };

TEST_F(CheckUpdateSettingsTest, EachMarkerOfTheServersIsToldOnce) {
    struct case_t {
        const char* what;
        std::vector<Step> beforeStart;
        std::vector<Step> afterStart;
        int told;
        int leftAlone;
        // Only root can give a file to another user.
        bool needsRoot = false;
    };
    using S = Step;
    const std::vector<case_t> cases = {
        {"no marker", {}, {S::kLook, S::kLook}, 0, 0},
        {"a marker raised before the start", {S::kRaise}, {S::kLook, S::kLook}, 0, 0},
        {"a marker raised after the start, before the first look", {}, {S::kRaise, S::kLook}, 1, 0},
        {"the same marker in every round", {}, {S::kLook, S::kRaise, S::kLook, S::kLook, S::kLook}, 1, 0},
        {"a replaced marker", {S::kRaise}, {S::kLook, S::kRaise, S::kLook, S::kRaise, S::kLook}, 2, 0},
        {"a marker that others may write", {}, {S::kLook, S::kRaiseOthersMayWrite, S::kLook, S::kLook}, 0, 1},
        {"a marker of another user", {}, {S::kLook, S::kRaiseOfStranger, S::kLook, S::kLook}, 0, 1, true},
        {"the server's marker after another user's",
         {},
         {S::kRaiseOfStranger, S::kLook, S::kRaise, S::kLook, S::kLook},
         1,
         1,
         true},
        {"a folder at the marker's path", {}, {S::kLook, S::kPlantFolder, S::kLook, S::kLook}, 0, 1},
        {"a link at the marker's path", {}, {S::kLook, S::kPlantLink, S::kLook, S::kLook}, 0, 1},
    };
    const std::string target = scratch.Write("target", "");
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && geteuid() != 0) continue;
        std::filesystem::remove_all(marker);
        notified = 0;
        CheckUpdateSettings* watcher = nullptr;
        const auto act = [&](Step step) {
            switch (step) {
                case Step::kLook:
                    ConsoleTestAccess::RunWatcherRound(watcher);
                    break;
                case Step::kRaise:
                    Raise();
                    break;
                case Step::kRaiseOthersMayWrite:
                    Raise();
                    ASSERT_EQ(chmod(marker.c_str(), 0666), 0);
                    break;
                case Step::kRaiseOfStranger:
                    Raise();
                    ASSERT_EQ(chown(marker.c_str(), kStranger, kStranger), 0);
                    break;
                case Step::kPlantFolder:
                    std::filesystem::create_directory(marker);
                    break;
                case Step::kPlantLink:
                    std::filesystem::create_symlink(target, marker);
                    break;
            }
        };
        LogCapture log;
        for (Step step : c.beforeStart) act(step);
        struct stat before {};
        if (lstat(marker.c_str(), &before) == 0) {
            // The watcher's start is read from the coarse clock, which may not have passed the marker's
            // stamp.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    timespec now{};
                    clock_gettime(CLOCK_REALTIME_COARSE, &now);
                    return now.tv_sec != before.st_ctim.tv_sec ? now.tv_sec > before.st_ctim.tv_sec
                                                               : now.tv_nsec > before.st_ctim.tv_nsec;
                },
                kWaitMs));
        }
        watcher = Watcher();
        for (Step step : c.afterStart) act(step);
        EXPECT_EQ(notified, c.told);
        EXPECT_EQ(log.Text().count(kLeftAlone), c.leftAlone) << log.Text().toStdString();
        EXPECT_EQ(log.Text().count(kSkipped), 0) << log.Text().toStdString();
    }
    EXPECT_EQ(TempFolder::Read(target), "");
}

// The server makes its folder at its start: a console that started before hears of the first marker in it.
TEST_F(CheckUpdateSettingsTest, AMarkerInAFolderMadeAfterTheStartIsNews) {
    std::filesystem::remove(folder);
    CheckUpdateSettings* watcher = Watcher();
    LogCapture log;
    ConsoleTestAccess::RunWatcherRound(watcher);
    ConsoleTestAccess::RunWatcherRound(watcher);
    EXPECT_EQ(log.Text().count("server: No such file or directory, " + kSkipped), 1)
        << log.Text().toStdString();

    std::filesystem::create_directory(folder);
    Raise();
    ConsoleTestAccess::RunWatcherRound(watcher);
    EXPECT_EQ(notified, 1);
}

// Only a folder that nobody but its owner can write holds nothing of anybody else's: any other is not looked
// into, and the reason is logged once.
TEST_F(CheckUpdateSettingsTest, AFolderThatOthersMayWriteIsNotLookedInto) {
    struct case_t {
        const char* what;
        // Puts something at `folder` in place of the trusted one; returns the folder behind it.
        std::function<std::string()> plant;
        const char* reason;
        bool needsRoot = false;
    };
    const std::string behind = scratch / "behind";
    const auto folderOfMode = [&](mode_t mode) {
        return [&, mode] {
            std::filesystem::create_directory(folder);
            EXPECT_EQ(chmod(folder.c_str(), mode), 0);
            return folder;
        };
    };
    const std::vector<case_t> cases = {
        {"a link to a folder of the owner's",
         [&] {
             std::filesystem::create_directory(behind);
             std::filesystem::create_directory_symlink(behind, folder);
             return behind;
         },
         "server is a link or not a folder"},
        {"a file",
         [&] {
             scratch.Write("server", "");
             return std::string();
         },
         "server is a link or not a folder"},
        {"a folder that others may write", folderOfMode(0777), "server is writable by others"},
        {"a sticky folder that others may write", folderOfMode(01777), "server is writable by others"},
        {"a folder of another user",
         [&] {
             std::filesystem::create_directory(folder);
             EXPECT_EQ(chown(folder.c_str(), kStranger, kStranger), 0);
             return folder;
         },
         "server belongs to user 65534", true},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && geteuid() != 0) continue;
        std::filesystem::remove_all(folder);
        std::filesystem::remove_all(behind);
        CheckUpdateSettings* watcher = Watcher();
        notified = 0;
        const std::string planted = c.plant();
        if (!planted.empty())
            scratch.Write(planted.substr(scratch.Path().size() + 1) + "/upd_interface.lock", "");

        LogCapture log;
        for (int round = 0; round < 3; ++round) ConsoleTestAccess::RunWatcherRound(watcher);
        EXPECT_EQ(notified, 0);
        EXPECT_EQ(log.Text().count(kSkipped), 1) << log.Text().toStdString();
        EXPECT_TRUE(log.Text().contains(QString::fromLatin1(c.reason))) << log.Text().toStdString();
    }
}

TEST_F(CheckUpdateSettingsTest, StopEndsTheThreadInTheMiddleOfItsPause) {
    CheckUpdateSettings* watcher = Watcher(1h);
    Raise();
    watcher->Start();
    // Once the first round has told of the marker, the thread sits in its hour-long pause.
    ASSERT_TRUE(QTest::qWaitFor([&] { return notified == 1; }, kWaitMs));
    watcher->Stop();
    watcher->Start();
    watcher->Stop();
    EXPECT_EQ(notified, 1);
}

}  // namespace
