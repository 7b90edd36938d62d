/*
 * Checks ConnectionDeadline, which turns what a connection has been served into the next time it
 * is due and the kind of lapse at that time. Each case replays its Served calls on a fresh
 * deadline that starts at kStart. It then checks Next(), and LapsedAt one millisecond before that
 * time and exactly at it. Describe is checked for the text of each lapse, under the default limits
 * and under the test's own.
 */
#include "connection_deadline.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using std::chrono::milliseconds;
using Lapse = ConnectionDeadline::Lapse;

const ConnectionDeadline::time_point_t kStart{std::chrono::seconds(1000)};

ConnectionDeadline::time_point_t At(int ms) {
    return kStart + milliseconds(ms);
}

struct served_t {
    int at;
    bool frameCompleted;
    bool partWaiting;
    bool loggedIn;
    // Defaulted so that most cases list only the first four fields; the login cases set it while
    // an answer is awaited.
    bool answerAwaited = false;
};

struct deadline_case_t {
    const char* name;
    std::vector<served_t> served;
    int next;  // ms after the start; -1: nothing due
    Lapse lapseJustBefore;
    Lapse lapseAtNext;
};

// A frame has 10 ms, a login 30 ms.
server_limits_t Limits() {
    server_limits_t limits;
    limits.frameDeadline = milliseconds(10);
    limits.loginDeadline = milliseconds(30);
    return limits;
}

// Traces: a frame begun at 5 ms is due at 5 + 10 = 15, before the login at 30. Bytes at 12 that
// finish one frame and leave part of the next restart the frame clock, so it is due at 12 + 10 =
// 22. A frame begun at 25 would end at 35, so the login at 30 comes first. A refused answer at 40
// leaves the login due at 30, which has already passed.
TEST(ConnectionDeadline, AFrameBegunAndTheLoginAreDue) {
    const std::vector<deadline_case_t> cases = {
        {"a new connection owes its login", {}, 30, Lapse::kNone, Lapse::kLogin},
        {"a frame begun is due before the login", {{5, false, true, false}}, 15, Lapse::kNone, Lapse::kFrame},
        {"a frame's later bytes keep its first time",
         {{5, false, true, false}, {12, false, true, false}},
         15,
         Lapse::kNone,
         Lapse::kFrame},
        {"a frame finished is no longer due",
         {{5, false, true, false}, {12, true, false, false}},
         30,
         Lapse::kNone,
         Lapse::kLogin},
        {"the next frame begun with the last one's end counts from then",
         {{5, false, true, false}, {12, true, true, false}},
         22,
         Lapse::kNone,
         Lapse::kFrame},
        {"the login due near a frame's end comes first",
         {{25, false, true, false}},
         30,
         Lapse::kNone,
         Lapse::kLogin},
        {"a logged-in connection owes nothing", {{3, true, false, true}}, -1, Lapse::kNone, Lapse::kNone},
        {"but a frame begun",
         {{3, true, false, true}, {40, false, true, true}},
         50,
         Lapse::kNone,
         Lapse::kFrame},
        {"a login sent in time owes nothing while it is verified",
         {{25, true, false, false, true}},
         -1,
         Lapse::kNone,
         Lapse::kNone},
        {"a login refused after the deadline leaves the connection due at once",
         {{25, true, false, false, true}, {40, false, false, false}},
         30,
         Lapse::kNone,
         Lapse::kLogin},
    };
    for (const deadline_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionDeadline deadline(Limits(), kStart);
        for (const served_t& s : c.served)
            deadline.Served(At(s.at), s.frameCompleted, s.partWaiting, s.loggedIn, s.answerAwaited);
        if (c.next < 0) {
            EXPECT_FALSE(deadline.Next());
            // Even a time far past every limit shows no lapse, so nothing is due at all, not
            // merely due later.
            EXPECT_EQ(deadline.LapsedAt(At(1000000)), Lapse::kNone);
            continue;
        }
        ASSERT_TRUE(deadline.Next());
        EXPECT_EQ(*deadline.Next(), At(c.next));
        // The pair pins the boundary: there is no lapse a millisecond early, and the expected one
        // comes exactly at Next().
        EXPECT_EQ(deadline.LapsedAt(At(c.next) - milliseconds(1)), c.lapseJustBefore);
        EXPECT_EQ(deadline.LapsedAt(At(c.next)), c.lapseAtNext);
    }
}

TEST(ConnectionDeadline, ALapseIsDescribedWithItsTime) {
    const server_limits_t limits;
    EXPECT_EQ(ConnectionDeadline::Describe(Lapse::kFrame, limits), "a frame not finished within 10 s");
    EXPECT_EQ(ConnectionDeadline::Describe(Lapse::kLogin, limits), "no login within 30 s");
    EXPECT_EQ(ConnectionDeadline::Describe(Lapse::kPlace, limits), "no place within 40 s");
    EXPECT_EQ(ConnectionDeadline::Describe(Lapse::kLogin, Limits()), "no login within 0.03 s");
}

}  // namespace
