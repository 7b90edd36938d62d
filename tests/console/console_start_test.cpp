#include "console_start.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "instance_lock.h"

#include "log_capture.h"
#include "temp_folder.h"

namespace {

// Texts of Qt's own that the console shows: the buttons of its message boxes and of the file dialogs.
struct qt_text_t {
    const char* context;
    const char* english;
    const char* russian;
};

const qt_text_t kQtTexts[] = {
    {"QPlatformTheme", "Cancel", "Отмена"},
    {"QFileDialog", "&Open", "&Открыть"},
    {"QFileDialog", "&Save", "&Сохранить"},
};

std::string Translated(const qt_text_t& text) {
    return QCoreApplication::translate(text.context, text.english).toStdString();
}

// One test for both cases: a loaded translation stays with the application object of the whole run.
TEST(ConsoleStartTest, QtsOwnTextsAreRussianOnceItsTranslationsAreLoaded) {
    {
        SCOPED_TRACE("a folder without them");
        TempFolder empty;
        LogCapture log;
        EXPECT_FALSE(console_start::LoadQtTranslations(*QCoreApplication::instance(),
                                                       QString::fromStdString(empty.Path())));
        EXPECT_TRUE(log.Text().contains("Qt's Russian translations not found in " +
                                        QString::fromStdString(empty.Path())))
            << log.Text().toStdString();
        for (const qt_text_t& text : kQtTexts) EXPECT_EQ(Translated(text), text.english);
    }
    {
        SCOPED_TRACE("Qt's own folder");
        EXPECT_TRUE(console_start::LoadQtTranslations(*QCoreApplication::instance()));
        for (const qt_text_t& text : kQtTexts) EXPECT_EQ(Translated(text), text.russian);
    }
}

// One console per computer: the lock file that the server keeps ready and the console's own in /tmp, each
// free, held by another console, or out of reach (never made, or something planted in its place).
TEST(ConsoleStartTest, OnlyAnotherConsolesLockEndsTheStart) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to keep a lock file ready in a folder of root's";
    enum class State { kFree, kHeld, kOutOfReach };
    struct lock_case_t {
        const char* name;
        State kept;
        State own;
        bool refused;
        const char* logged;
    };
    const std::vector<lock_case_t> cases = {
        {"both free", State::kFree, State::kFree, false, ""},
        {"the server's held", State::kHeld, State::kFree, true, "Another process exist"},
        {"the console's own held", State::kFree, State::kHeld, true, "Another process exist"},
        {"no server's, the own free", State::kOutOfReach, State::kFree, false, ""},
        {"no server's, the own held", State::kOutOfReach, State::kHeld, true, "Another process exist"},
        {"the own out of reach", State::kFree, State::kOutOfReach, false, ""},
        {"neither within reach", State::kOutOfReach, State::kOutOfReach, false,
         "; running without the single-instance lock"},
    };
    for (const lock_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder run;
        TempFolder tmp;
        ASSERT_EQ(chmod(run.Path().c_str(), 0755), 0);
        ASSERT_EQ(chmod(tmp.Path().c_str(), 01777), 0);
        const std::string keptPath = run / "deskpanel.lock";
        const std::string ownPath = tmp / "deskpanel.lock";
        std::string error;
        if (c.kept != State::kOutOfReach) {
            ASSERT_TRUE(InstanceLock::KeepReady(keptPath, error)) << error;
        }
        if (c.own == State::kOutOfReach) std::filesystem::create_directories(ownPath + "/inside");
        // Another console: another open file, whose lock this one's does not share.
        InstanceLock otherKept(keptPath, InstanceLock::Place::kKeptByRoot);
        InstanceLock otherOwn(ownPath, InstanceLock::Place::kSharedFolder);
        if (c.kept == State::kHeld) {
            ASSERT_EQ(otherKept.Acquire(), InstanceLock::Result::kAcquired);
        }
        if (c.own == State::kHeld) {
            ASSERT_EQ(otherOwn.Acquire(), InstanceLock::Result::kAcquired);
        }

        InstanceLock kept(keptPath, InstanceLock::Place::kKeptByRoot);
        InstanceLock own(ownPath, InstanceLock::Place::kSharedFolder);
        LogCapture log;
        const std::optional<QString> refusal = console_start::CheckForAnotherinstance(kept, own);
        EXPECT_EQ(refusal.has_value(), c.refused);
        if (refusal) {
            EXPECT_EQ(*refusal, "Another process is running!");
        }
        EXPECT_TRUE(log.Text().contains(QString::fromLatin1(c.logged))) << log.Text().toStdString();
        EXPECT_EQ(log.Text().contains("running without"),
                  c.kept == State::kOutOfReach && c.own == State::kOutOfReach)
            << log.Text().toStdString();
    }
}

}  // namespace
