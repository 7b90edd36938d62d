#include "console_start.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QStringList>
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

// Where Qt Quick looks for the backend asked for, in its order: the command line, then the two variables.
TEST(ConsoleStartTest, TheBackendAskedForIsFoundWhereQtQuickLooks) {
    struct backend_case_t {
        const char* name;
        QStringList arguments;
        QString qmlsceneDevice;
        QString quickBackend;
        QString asked;
    };
    const QStringList program = {QStringLiteral("deskpanel")};
    const std::vector<backend_case_t> cases = {
        {"none", program, "", "", ""},
        {"QT_QUICK_BACKEND", program, "", "software", "software"},
        {"QMLSCENE_DEVICE before QT_QUICK_BACKEND", program, "softwarecontext", "openvg", "softwarecontext"},
        {"the command line before both", program + QStringList{"--device=software"}, "openvg", "openvg",
         "software"},
        {"the first --device= only", program + QStringList{"--device=openvg", "--device=software"}, "", "",
         "openvg"},
        {"an empty --device= leaves it to the variables", program + QStringList{"--device="}, "", "software",
         "software"},
        {"another option is not the device", program + QStringList{"--devices=software", "-device=software"},
         "", "", ""},
    };
    for (const backend_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(console_start::AskedSceneGraphBackend(c.arguments, c.qmlsceneDevice, c.quickBackend),
                  c.asked);
    }
}

// Each user's places, from the uid and the home folder only: root's own /run, a desktop user's session
// folder, the home folder, and /tmp under a name of the user's own.
TEST(ConsoleStartTest, EachUserHasPlacesOfTheirOwn) {
    struct paths_case_t {
        uid_t uid;
        std::string home;
        std::vector<std::string> paths;
    };
    const std::vector<paths_case_t> cases = {
        {0, "/root", {"/run/deskpanel.lock", "/root/.deskpanel.lock", "/tmp/deskpanel-0.lock"}},
        {1000,
         "/home/anna",
         {"/run/user/1000/deskpanel.lock", "/home/anna/.deskpanel.lock", "/tmp/deskpanel-1000.lock"}},
        {1001,
         "/home/boris/",
         {"/run/user/1001/deskpanel.lock", "/home/boris/.deskpanel.lock", "/tmp/deskpanel-1001.lock"}},
        {65534, "", {"/run/user/65534/deskpanel.lock", "/tmp/deskpanel-65534.lock"}},
    };
    for (const paths_case_t& c : cases) {
        SCOPED_TRACE(c.uid);
        EXPECT_EQ(console_start::LockPaths(c.uid, c.home), c.paths);
    }
}

// The first place that can be used decides: free, the console runs; held by another console, it is refused;
// one that cannot be used (no such folder) is passed over, and with none the console runs unguarded.
TEST(ConsoleStartTest, TheFirstPlaceThatCanBeUsedDecides) {
    enum class State { kFree, kHeld, kMissing };
    struct lock_case_t {
        const char* name;
        std::vector<State> places;
        bool refused;
        // The place whose lock is taken, when the console runs.
        int taken;
    };
    const std::vector<lock_case_t> cases = {
        {"the first free", {State::kFree, State::kHeld}, false, 0},
        {"the first held", {State::kHeld, State::kFree}, true, -1},
        {"the first missing, the second free", {State::kMissing, State::kFree, State::kHeld}, false, 1},
        {"the first missing, the second held", {State::kMissing, State::kHeld, State::kFree}, true, -1},
        {"all missing", {State::kMissing, State::kMissing}, false, -1},
    };
    for (const lock_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        std::vector<InstanceLock> locks;
        // Another console: another open file, whose lock this one's does not share.
        std::vector<InstanceLock> others;
        for (size_t i = 0; i < c.places.size(); ++i) {
            const std::string place = folder / std::to_string(i);
            if (c.places[i] != State::kMissing) {
                ASSERT_EQ(mkdir(place.c_str(), 0700), 0);
            }
            locks.emplace_back(place + "/deskpanel.lock", InstanceLock::Place::kGuardedFolder);
            if (c.places[i] != State::kHeld) continue;
            others.emplace_back(place + "/deskpanel.lock", InstanceLock::Place::kGuardedFolder);
            ASSERT_EQ(others.back().Acquire(), InstanceLock::Result::kAcquired);
        }

        LogCapture log;
        const std::optional<QString> refusal = console_start::CheckForAnotherinstance(locks);
        EXPECT_EQ(refusal.has_value(), c.refused);
        if (refusal) {
            EXPECT_EQ(*refusal, "Another process is running!");
            EXPECT_TRUE(log.Text().contains("Another process exist")) << log.Text().toStdString();
        }
        if (c.taken >= 0) {
            EXPECT_TRUE(log.Text().contains(
                QString::fromStdString("Single-instance lock: " + locks[size_t(c.taken)].Path())))
                << log.Text().toStdString();
        }
        EXPECT_EQ(log.Text().contains("; running without the single-instance lock"),
                  !c.refused && c.taken < 0)
            << log.Text().toStdString();
    }
}

}  // namespace
