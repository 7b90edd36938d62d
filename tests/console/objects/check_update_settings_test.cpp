#include "check_update_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <string>

#include "console_test_access.h"
#include "temp_folder.h"

namespace {

using namespace std::chrono_literals;
constexpr int kSignalWaitMs = 5000;

class CheckUpdateSettingsTest : public ::testing::Test {
  protected:
    void TearDown() override { ConsoleTestAccess::ForgetWatcher(); }

    CheckUpdateSettings* Watcher(std::chrono::milliseconds period) {
        return ConsoleTestAccess::UseWatcher(QString::fromStdString(folder), period);
    }

    TempFolder scratch;
    const std::string folder = scratch / "wdl";
    const std::string marker = folder + "/upd_interface.lock";
};

TEST_F(CheckUpdateSettingsTest, MakesTheSharedFolderAndTellsOfEachMarkerOnce) {
    CheckUpdateSettings* watcher = Watcher(20ms);
    QSignalSpy notified(watcher, &CheckUpdateSettings::needUpdate);
    watcher->Start();
    // The folder is the server's sign that a console listens: everyone's console uses it.
    const auto openToAll = [&] {
        struct stat st {};
        return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 07777) == 0777;
    };
    ASSERT_TRUE(QTest::qWaitFor(openToAll, kSignalWaitMs));

    for (int round = 1; round <= 2; ++round) {
        scratch.Write("wdl/upd_interface.lock", "");
        ASSERT_TRUE(notified.wait(kSignalWaitMs));
        EXPECT_EQ(notified.count(), round);
        EXPECT_FALSE(QFile::exists(QString::fromStdString(marker)));
    }
    watcher->Stop();
}

TEST_F(CheckUpdateSettingsTest, MarkerThatCannotGoIsToldAgainEachRound) {
    std::filesystem::create_directories(marker + "/inside");
    CheckUpdateSettings* watcher = Watcher(20ms);
    QSignalSpy notified(watcher, &CheckUpdateSettings::needUpdate);
    watcher->Start();
    while (notified.count() < 3) ASSERT_TRUE(notified.wait(kSignalWaitMs));
    watcher->Stop();
}

TEST_F(CheckUpdateSettingsTest, StopEndsTheThreadInTheMiddleOfItsPause) {
    CheckUpdateSettings* watcher = Watcher(std::chrono::hours(1));
    watcher->Start();
    // Once the first round has made the folder, the thread sits in its hour-long pause.
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::is_directory(folder); }, kSignalWaitMs));
    watcher->Stop();
    watcher->Start();
    watcher->Stop();
}

}  // namespace
