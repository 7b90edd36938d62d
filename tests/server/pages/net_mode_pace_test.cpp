/*
 * Checks the per-account pace on network mode changes: a burst of ten, then one more per five
 * seconds, with time moved by hand through the clock function the pace is given.
 */
#include "net_mode_pace.h"

#include <gtest/gtest.h>

#include "log_capture.h"

namespace {

using std::chrono::seconds;

class Pace : public ::testing::Test {
  protected:
    // How many of `tries` changes the account is let make now.
    int Admitted(uid_t account, int tries) {
        int admitted = 0;
        for (int i = 0; i < tries; ++i) admitted += pace.Admit(account);
        return admitted;
    }

    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::time_point() + seconds(5000);
    // The pace reads `now` through this lambda, so adding to `now` moves the pace's clock.
    NetModePace pace{[this] { return now; }};
};

TEST_F(Pace, TenChangesAtOnceThenOneEveryFiveSeconds) {
    struct Step {
        seconds later;
        int tries;
        int admitted;
    };
    // After the burst, 4 s gives nothing and the fifth second gives one; 12 s gives two; 50 s and
    // 300 s both refill only up to ten.
    const std::vector<Step> steps = {
        {seconds(0), 30, 10}, {seconds(4), 5, 0},    {seconds(1), 5, 1},     {seconds(5), 5, 1},
        {seconds(12), 5, 2},  {seconds(50), 20, 10}, {seconds(300), 20, 10},
    };
    for (const Step& step : steps) {
        now += step.later;
        SCOPED_TRACE(now.time_since_epoch().count());
        EXPECT_EQ(Admitted(1000, step.tries), step.admitted);
    }
}

TEST_F(Pace, AccountsArePacedApartAndRootNotAtAll) {
    EXPECT_EQ(Admitted(1000, 20), 10);
    EXPECT_EQ(Admitted(1001, 20), 10);
    EXPECT_EQ(Admitted(uid_t(-1), 20), 10);
    EXPECT_EQ(Admitted(0, 1000), 1000);
}

TEST_F(Pace, TheFirstRefusalAfterAChangeIsLogged) {
    LogCapture log;
    Admitted(1000, 30);
    now += seconds(5);
    Admitted(1000, 30);
    EXPECT_EQ(log.Text().count("Network mode changes of uid 1000 refused: one every 5 s after 10 at once"), 2)
        << log.Text().toStdString();
}

}  // namespace
