/*
 * Runs fw::SelfTestLoop on a real TestDatabase with a clock, a process table and a request-file
 * path supplied by the fixture, and reads the audit rows it writes. The clock is now_, which tests
 * move by hand between Pass calls; the process table is the alive_ set. Events lists the rows in
 * id order. The tests cover the schedule, requests, failure reports, the success setting, an
 * unavailable database and the Run loop, which stops when fw::run_conf::work_st_g is cleared.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>

#include "self_test.h"
#include "temp_folder.h"
#include "test_database.h"

namespace {

// The self-test loop on a real database, with a clock, a marker and a process table of the test's own.
class SelfTest : public ::testing::Test {
protected:
    // now and isAlive read the fixture's members on every call, so changing now_ or alive_ between
    // passes changes what the loop sees; pause is cut to 1 ms.
    fw::SelfTestLoop Loop() {
        fw::SelfTestConfig config;
        config.dbFile = database_.ConfigPath();
        config.requestFile = folder_ / "start_selftest.lock";
        config.pause = std::chrono::milliseconds(1);
        config.now = [this] { return now_; };
        config.isAlive = [this](const char* name) { return alive_.count(name) > 0; };
        return fw::SelfTestLoop(config);
    }

    // The request is only an empty file at the configured path; serving it deletes the file.
    void Request() { std::ofstream(folder_ / "start_selftest.lock"); }
    bool Requested() const { return ::access((folder_ / "start_selftest.lock").c_str(), F_OK) == 0; }

    // The self-test rows registered so far: "code:argument", oldest first.
    std::string Events() const {
        // The ordered subquery fixes the order group_concat sees, so "48: 12:" means an action-48
        // row then an action-12 row, both with empty arguments.
        return database_.Scalar(
            "SELECT group_concat(action || ':' || argument, ' ') FROM (SELECT action, argument "
            "FROM audit ORDER BY id)");
    }

    TestDatabase database_;
    TempFolder folder_;
    int64_t now_ = 1700000000;
    std::set<std::string> alive_ = {"RequestBroker", "pktwarden"};
};

// Trace from t0: the first pass writes two rows, t0 + 10 writes none, and t0 + 86400, exactly one
// period, still writes none. Only t0 + 86401 writes the next two.
TEST_F(SelfTest, RunsOnTheFirstPassThenOncePerPeriod) {
    fw::SelfTestLoop loop = Loop();
    EXPECT_TRUE(loop.Pass());
    EXPECT_EQ(Events(), "48: 12:");
    now_ += 10;
    EXPECT_TRUE(loop.Pass());
    now_ += 86400 - 10;
    EXPECT_TRUE(loop.Pass());
    EXPECT_EQ(Events(), "48: 12:") << "due only when more than the period has passed";
    now_ += 1;
    EXPECT_TRUE(loop.Pass());
    EXPECT_EQ(Events(), "48: 12: 48: 12:");
}

// Periods of 3600, 0, -5 and "junk" all behave as 86400 and first fall due at start + 86401, while
// 172800 falls due at start + 172801. Each case uses its own database and counts only action-48
// rows.
TEST_F(SelfTest, PeriodsBelowADayCountAsADay) {
    for (const auto& [setting, firstDue] : std::vector<std::pair<std::string, int64_t>>{
             {"3600", 86401}, {"0", 86401}, {"-5", 86401}, {"172800", 172801}, {"junk", 86401}}) {
        SCOPED_TRACE(setting);
        TestDatabase database("UPDATE settings SET value = '" + setting +
                              "' WHERE name = 'selftest_period';");
        fw::SelfTestConfig config;
        config.dbFile = database.ConfigPath();
        config.requestFile = folder_ / "none";
        config.now = [this] { return now_; };
        config.isAlive = [](const char*) { return true; };
        fw::SelfTestLoop loop(config);
        const int64_t start = now_;
        ASSERT_TRUE(loop.Pass());
        now_ = start + firstDue - 1;
        ASSERT_TRUE(loop.Pass());
        EXPECT_EQ(database.Scalar("SELECT count(*) FROM audit WHERE action = 48"), "1");
        now_ = start + firstDue;
        ASSERT_TRUE(loop.Pass());
        EXPECT_EQ(database.Scalar("SELECT count(*) FROM audit WHERE action = 48"), "2");
        // Puts the fixture clock back where it started for the next setting.
        now_ = start;
    }
}

// The request is served on the very next pass although no period has passed, and the file is gone
// afterwards.
TEST_F(SelfTest, ARequestIsServedAtOnceAndTaken) {
    fw::SelfTestLoop loop = Loop();
    ASSERT_TRUE(loop.Pass());
    Request();
    ASSERT_TRUE(loop.Pass());
    EXPECT_FALSE(Requested());
    EXPECT_EQ(Events(), "48: 12: 48: 12:");
}

// A dead daemon first, then a rule set that the kernel refused: while the rules asked for are not the ones
// in force, no self-test passes, whatever the success setting says.
TEST_F(SelfTest, DeadDaemonsAndARefusedRuleSetFailTheTestFirstOneOnly) {
    struct Case {
        std::set<std::string> alive;
        bool refused;
        std::string registerSuccess;
        std::string events;
    };
    const std::set<std::string> both = {"RequestBroker", "pktwarden"};
    // Rows show the precedence: a missing RequestBroker is reported even when pktwarden is also
    // gone or the rules were refused. A missing pktwarden comes next, and rules_not_applied only
    // when both are alive, whatever the success setting. Each pass records a single failure row.
    for (const Case& c : std::vector<Case>{{{"pktwarden"}, false, "1", "48: 13:request_broker"},
                                           {{"RequestBroker"}, false, "1", "48: 13:netfilter"},
                                           {{}, false, "1", "48: 13:request_broker"},
                                           {{"RequestBroker"}, true, "1", "48: 13:netfilter"},
                                           {both, true, "1", "48: 13:rules_not_applied"},
                                           {both, true, "0", "48: 13:rules_not_applied"},
                                           {both, false, "1", "48: 12:"}}) {
        TestDatabase database("UPDATE settings SET value = '" + c.registerSuccess +
                              "' WHERE name = 'register_successful_selftests';");
        fw::SelfTestConfig config;
        config.dbFile = database.ConfigPath();
        config.requestFile = folder_ / "none";
        config.now = [this] { return now_; };
        config.isAlive = [&c](const char* name) { return c.alive.count(name) > 0; };
        config.ruleSetRefused = [&c] { return c.refused; };
        ASSERT_TRUE(fw::SelfTestLoop(config).Pass());
        EXPECT_EQ(database.Scalar("SELECT group_concat(action || ':' || argument, ' ') FROM audit"),
                  c.events);
    }
}

// With the setting at 0, only the action-48 row is written and the success row is left out.
TEST_F(SelfTest, SuccessIsNotRegisteredWhenTheSettingSaysSo) {
    database_.Exec("UPDATE settings SET value = '0' WHERE name = 'register_successful_selftests';");
    ASSERT_TRUE(Loop().Pass());
    EXPECT_EQ(Events(), "48:");
}

// A database that cannot be opened keeps the request pending until a pass can serve it.
TEST_F(SelfTest, RequestSurvivesAnUnavailableDatabase) {
    // Renaming the file away makes the open fail. The pass returns false, logs "Can't open
    // database" and keeps the request file; once the file is back, the next pass serves it, and
    // the failed pass left no rows.
    const std::string moved = database_.ConfigPath() + ".away";
    ASSERT_EQ(::rename(database_.ConfigPath().c_str(), moved.c_str()), 0);
    fw::SelfTestLoop loop = Loop();
    Request();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(loop.Pass());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Can't open database"), std::string::npos);
    EXPECT_TRUE(Requested());
    ASSERT_EQ(::rename(moved.c_str(), database_.ConfigPath().c_str()), 0);
    EXPECT_TRUE(loop.Pass());
    EXPECT_FALSE(Requested());
    EXPECT_EQ(Events(), "48: 12:");
}

// Run repeats Pass until work_st_g is false. The isAlive hook counts passes through the pktwarden
// check and clears the flag on the third. The clock jumps 100000 s per pass, more than the 86400
// default, so every pass is due and three pairs of rows appear.
TEST_F(SelfTest, RunPassesUntilTheLoopIsStopped) {
    fw::SelfTestConfig config;
    config.dbFile = database_.ConfigPath();
    config.requestFile = folder_ / "start_selftest.lock";
    config.pause = std::chrono::milliseconds(1);
    int passes = 0;
    config.now = [&] { return now_ + 100000 * passes; };
    config.isAlive = [&](const char* name) {
        if (std::string(name) == "pktwarden" && ++passes == 3) fw::run_conf::work_st_g = false;
        return true;
    };
    fw::SelfTestLoop(config).Run();
    // work_st_g is global, so it is set back to true; otherwise a later Run would stop at once.
    fw::run_conf::work_st_g = true;
    EXPECT_EQ(Events(), "48: 12: 48: 12: 48: 12:");
}

}  // namespace
