#include "quit_on_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QEventLoop>
#include <QTimer>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct signal_case_t {
    const char* name;
    int signal;
};

const std::vector<signal_case_t> kSignals = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};

// Each case in a process of its own: an application that has quit runs no event loop again.
TEST(QuitOnSignalsDeathTest, EachSignalEndsTheEventLoop) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const signal_case_t& c : kSignals) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                QuitOnSignals quitOnSignals;
                QEventLoop loop;
                QTimer::singleShot(0, [&c] { raise(c.signal); });
                std::exit(loop.exec());
            },
            ::testing::ExitedWithCode(0), "Signal " + std::to_string(c.signal) + ": quitting");
    }
}

// As when the GUI thread is held in a window system's exchange: the event loop never runs again.
TEST(QuitOnSignalsDeathTest, AGuiThreadThatNeverComesBackEndsWithStatus0AfterTheGrace) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const signal_case_t& c : kSignals) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                QuitOnSignals quitOnSignals(1);
                raise(c.signal);
                for (;;) pause();
            },
            ::testing::ExitedWithCode(0), "The console did not end after the signal: ending it now");
    }
}

}  // namespace
