/*
 * Drives a RetryPacer made with a 5 s first pause and a 60 s longest one through scripted
 * timelines of asks, failures, changes and successes, and checks what Due and Failed answer at
 * each step. A second test reads Pause after each of six failures in a row. Every time is a whole
 * number of seconds after a default-constructed time point, so no real clock is read.
 */
#include "retry_pacer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using std::chrono::seconds;
using Clock = RetryPacer::Clock;

// One step of a pending request's life: what happens at `at` seconds, and what the pacer says.
struct Step {
    // Seconds after the shared start. The steps of one case run in the order listed, and several
    // of them may fall on the same second.
    int at;
    enum { kAsk, kFail, kChange, kSucceed } what;
    std::string failure = "";
    // For kChange and kSucceed nothing is checked, so the value stays false.
    bool expected = false;  // kAsk: due; kFail: a failure not seen before
};

TEST(RetryPacer, PausesDoubleUpToTheLongestAndAChangeOrASuccessEndsTheWait) {
    struct Case {
        std::string name;
        std::vector<Step> steps;
    };
    // Trace of the second case: a failure at 0 sets a 5 s pause, so Due is false at 4 and true at
    // 5. The failure at 5 doubles it to 10, due at 15; then 20 gives 35, 40 gives 75, and 80 is
    // cut to 60, giving 135 and then 195. A repeated "rejected" makes Failed return false.
    const std::vector<Case> cases = {
        {"nothing failed yet", {{0, Step::kAsk, "", true}}},
        {"pauses of 5, 10, 20, 40 s, then never more than 60 s",
         {{0, Step::kFail, "rejected", true},
          {4, Step::kAsk, "", false},
          {5, Step::kAsk, "", true},
          {5, Step::kFail, "rejected", false},
          {14, Step::kAsk, "", false},
          {15, Step::kAsk, "", true},
          {15, Step::kFail, "rejected", false},
          {34, Step::kAsk, "", false},
          {35, Step::kAsk, "", true},
          {35, Step::kFail, "rejected", false},
          {74, Step::kAsk, "", false},
          {75, Step::kAsk, "", true},
          {75, Step::kFail, "rejected", false},
          {134, Step::kAsk, "", false},
          {135, Step::kAsk, "", true},
          {135, Step::kFail, "rejected", false},
          {195, Step::kAsk, "", true}}},
        {"a change is due at once, and the pause goes on growing if it fails too",
         {{0, Step::kFail, "rejected", true},
          {1, Step::kChange},
          {1, Step::kAsk, "", true},
          {1, Step::kFail, "rejected", false},
          {10, Step::kAsk, "", false},
          {11, Step::kAsk, "", true}}},
        {"each distinct failure is new once",
         {{0, Step::kFail, "rejected", true},
          {5, Step::kFail, "timed out", true},
          {15, Step::kFail, "rejected", false},
          {35, Step::kFail, "timed out", false}}},
        {"a success starts afresh: no wait, the first pause, failures new again",
         {{0, Step::kFail, "rejected", true},
          {5, Step::kFail, "rejected", false},
          {15, Step::kSucceed},
          {15, Step::kAsk, "", true},
          {20, Step::kFail, "rejected", true},
          {24, Step::kAsk, "", false},
          {25, Step::kAsk, "", true}}},
    };
    // Only the distance from this point matters to the pacer, so a value-initialised time point
    // serves as the epoch.
    const Clock::time_point start{};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh pacer for each case, so no pause or seen failure carries over from one case to
        // the next.
        RetryPacer pacer(seconds(5), seconds(60));
        for (const Step& step : c.steps) {
            SCOPED_TRACE("at " + std::to_string(step.at) + " s");
            const Clock::time_point now = start + seconds(step.at);
            switch (step.what) {
                case Step::kAsk:
                    EXPECT_EQ(pacer.Due(now), step.expected);
                    break;
                case Step::kFail:
                    EXPECT_EQ(pacer.Failed(now, step.failure), step.expected);
                    break;
                case Step::kChange:
                    pacer.Changed();
                    break;
                case Step::kSucceed:
                    pacer.Succeeded();
                    break;
            }
        }
    }
}

TEST(RetryPacer, TellsThePauseThatTheLastFailureSet) {
    RetryPacer pacer(seconds(5), seconds(60));
    std::vector<long long> pauses;
    // All six failures fall at the same instant, so only their count sets the pause. Doubling 5 s
    // four times would give 80 s, which the 60 s cap cuts to 60.
    for (int failure = 0; failure < 6; ++failure) {
        pacer.Failed(Clock::time_point{}, "rejected");
        pauses.push_back(std::chrono::duration_cast<seconds>(pacer.Pause()).count());
    }
    EXPECT_EQ(pauses, (std::vector<long long>{5, 10, 20, 40, 60, 60}));
}

}  // namespace
