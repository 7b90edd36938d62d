/*
 * Checks FrameBudget, which admits frames of bytes against a share for each user, each account and
 * the whole server. Ask reports whether a frame may be read at once. A refused frame waits until
 * Release frees enough, and the callback then names each connection granted, in order. Each case
 * replays its asks and releases on a fresh budget and compares the grants after every step.
 */
#include "frame_budget.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uid_t kRoot = 0;
constexpr uid_t kA = 1000;
constexpr uid_t kB = 1001;
constexpr uid_t kC = 1002;

struct step_t {
    char what;  // 'a' ask, 'r' release
    quint64 connection;
    uid_t user;                    // for 'a'
    qint64 account;                // for 'a'
    qint64 bytes;                  // for 'a'
    bool held;                     // for 'a': whether it may be read at once
    std::vector<quint64> granted;  // the connections told that they hold their share now, in that order
};

step_t Ask(quint64 connection, uid_t user, qint64 account, qint64 bytes, bool held,
           std::vector<quint64> granted = {}) {
    return {'a', connection, user, account, bytes, held, std::move(granted)};
}

step_t Release(quint64 connection, std::vector<quint64> granted = {}) {
    // Release uses only the connection; the other fields are placeholders that the replay never
    // reads.
    return {'r', connection, 0, -1, 0, false, std::move(granted)};
}

struct budget_case_t {
    const char* name;
    std::vector<step_t> steps;
};

// Shares of 4 bytes for a user, 6 for an account, 8 in all.
server_limits_t Limits() {
    server_limits_t limits;
    limits.frameBytesPerUser = 4;
    limits.frameBytesPerAccount = 6;
    limits.frameBytesInAll = 8;
    limits.uncappedUser = kRoot;
    return limits;
}

// Trace of the turns case: connection 1 holds all 8 bytes. On its release, kB's 3 and kC's 3 are
// granted (6 bytes) ahead of kA's earlier ask, because kA has just had its turn and its 3 more
// would make 9. When 3 is released, 3 + 3 = 6 fits, so 2 is granted. An account of -1 is not
// pooled: in the total case kA and kB each hold 4 bytes under it, past the 6-byte account share,
// and both are read at once.
TEST(FrameBudget, SharesOfUsersAndAccountsAndTurnsBetweenTheUsersWhoWait) {
    const std::vector<budget_case_t> cases = {
        {"a user's share", {Ask(1, kA, -1, 3, true), Ask(2, kA, -1, 2, false), Release(1, {2})}},
        {"an account's share across users",
         {Ask(1, kA, 7, 4, true), Ask(2, kB, 7, 3, false), Ask(3, kC, 8, 3, true), Release(1, {2})}},
        {"the total",
         {Ask(1, kA, -1, 4, true), Ask(2, kB, -1, 4, true), Ask(3, kC, -1, 1, false), Release(2, {3})}},
        {"a holder of nothing takes one frame of any size, within the total",
         {Ask(1, kA, 5, 20, true), Ask(2, kB, 6, 1, false), Release(1, {2})}},
        {"turns between users, not the order of the asks",
         {Ask(1, kA, -1, 8, true), Ask(2, kA, -1, 3, false), Ask(3, kB, -1, 3, false),
          Ask(4, kC, -1, 3, false), Release(1, {3, 4}), Release(3, {2})}},
        {"a newcomer does not pass a frame that waits for the total",
         {Ask(1, kA, -1, 4, true), Ask(5, kC, -1, 3, true), Ask(2, kB, -1, 4, false),
          Ask(6, kC, -1, 1, false), Release(1, {2, 6})}},
        {"a frame that waits for its own share lets the others pass",
         {Ask(1, kA, -1, 4, true), Ask(2, kA, -1, 3, false), Ask(3, kB, -1, 3, true), Release(1, {2})}},
        {"a user's own frames one after the other",
         {Ask(1, kA, -1, 4, true), Ask(2, kA, -1, 3, false), Ask(3, kA, -1, 1, false), Release(1, {2, 3})}},
        {"root is read at once and counted in the total only",
         {Ask(1, kRoot, 7, 100, true), Ask(2, kRoot, 7, 100, true), Ask(3, kA, 7, 1, false), Release(1),
          Release(2, {3})}},
        {"a wait given up is forgotten",
         {Ask(1, kA, -1, 8, true), Ask(2, kB, -1, 8, false), Ask(3, kC, -1, 8, false), Release(2),
          Release(1, {3})}},
        {"asking again for the same frame changes nothing",
         {Ask(1, kA, -1, 8, true), Ask(1, kA, -1, 8, true), Ask(2, kB, -1, 1, false),
          Ask(2, kB, -1, 1, false), Release(1, {2})}},
    };
    for (const budget_case_t& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<quint64> told;
        FrameBudget budget(Limits(), [&told](quint64 connection) { told.push_back(connection); });
        for (size_t i = 0; i < test.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const step_t& step = test.steps[i];
            // Cleared before each step, so every step is compared only with the grants it caused,
            // in their order.
            told.clear();
            if (step.what == 'a') {
                EXPECT_EQ(budget.Ask(step.connection, step.user, step.account, step.bytes), step.held);
            } else {
                budget.Release(step.connection);
            }
            EXPECT_EQ(told, step.granted);
        }
    }
}

TEST(FrameBudget, EverythingReleasedLeavesNothingHeld) {
    std::vector<quint64> told;
    FrameBudget budget(Limits(), [&told](quint64 connection) { told.push_back(connection); });
    EXPECT_TRUE(budget.Ask(1, kA, 3, 4));
    // Refused by account 3's share: 4 held plus 4 asked makes 8, over 6, while the total of 8 is
    // not exceeded.
    EXPECT_FALSE(budget.Ask(2, kB, 3, 4));
    EXPECT_TRUE(budget.Ask(3, kRoot, 3, 50));
    // Root's 50 bytes count in Held beside kA's 4; the waiting ask adds nothing.
    EXPECT_EQ(budget.Held(), 54);
    budget.Release(1);
    EXPECT_EQ(told, std::vector<quint64>{});  // the total is still taken by root
    budget.Release(3);
    EXPECT_EQ(told, std::vector<quint64>{2});
    budget.Release(2);
    EXPECT_EQ(budget.Held(), 0);
}

}  // namespace
