/*
 * Checks UserPace, which allows each user a burst of goes and then one per interval. Let asks
 * Earliest before every try and calls Count only for the tries it lets through. Each test then
 * reads how many goes pass at one instant, per user, for root and after Forget.
 */
#include "user_pace.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using std::chrono::seconds;
using Clock = UserPace::clock_t;

const Clock::time_point kStart = Clock::time_point() + seconds(5000);

// How many of `tries` goes at `now` the user is let make, each counted when let.
int Let(UserPace& pace, uid_t user, Clock::time_point now, int tries) {
    int let = 0;
    for (int i = 0; i < tries; ++i) {
        // A try whose earliest time equals now is still let through; only an earliest time later
        // than now refuses it.
        if (pace.Earliest(user, now) > now) continue;
        pace.Count(user, now);
        ++let;
    }
    return let;
}

TEST(UserPace, ABurstThenOneEveryIntervalForEveryUserButRoot) {
    struct Case {
        const char* name;
        int burst;
        seconds interval;
        uid_t user;
        int letAtOnce;
        int letAfterOneInterval;
    };
    const std::vector<Case> cases = {
        {"a burst of three", 3, seconds(5), 1000, 3, 1},
        {"one at a time", 1, seconds(5), 1000, 1, 1},
        {"no interval holds nobody back", 3, seconds(0), 1000, 50, 50},
        {"root is never held back", 3, seconds(5), UserPace::kRoot, 50, 50},
        {"the highest uid is a user as any other", 3, seconds(5), uid_t(-1), 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserPace pace(c.burst, c.interval);
        EXPECT_EQ(Let(pace, c.user, kStart, 50), c.letAtOnce);
        // With burst 3 and interval 5 s, three of the 50 tries pass at kStart, and exactly one
        // more passes at kStart + 5 s.
        EXPECT_EQ(Let(pace, c.user, kStart + c.interval, 50), c.letAfterOneInterval);
    }
}

TEST(UserPace, UsersArePacedApartAndForgottenWhenTheirBurstIsBack) {
    UserPace pace(2, seconds(5));
    EXPECT_EQ(Let(pace, 1000, kStart, 5), 2);
    EXPECT_EQ(Let(pace, 1001, kStart, 5), 2);
    EXPECT_EQ(pace.Earliest(1000, kStart), kStart + seconds(5));
    pace.Forget(kStart + seconds(10));
    EXPECT_EQ(pace.Earliest(1000, kStart + seconds(10)), kStart + seconds(10));
    EXPECT_EQ(Let(pace, 1000, kStart + seconds(10), 5), 2);
}

}  // namespace
