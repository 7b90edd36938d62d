#include "connection_slots.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr uid_t kRoot = 0;

struct step_t {
    char what;  // 't' take, 'l' log in, 'r' release one not logged in, 'R' release one logged in
    uid_t uid;
    bool taken;  // for 't'
};

struct slots_case_t {
    const char* name;
    std::vector<step_t> steps;
};

// Four places, two of each user, one of them kept for root.
server_limits_t Limits() {
    server_limits_t limits;
    limits.maxConnections = 4;
    limits.maxConnectionsPerUser = 2;
    limits.placesKeptForUncappedUser = 1;
    limits.uncappedUser = kRoot;
    return limits;
}

void Walk(ConnectionSlots& slots, const std::vector<step_t>& steps) {
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        const step_t& step = steps[i];
        if (step.what == 't') {
            EXPECT_EQ(slots.Take(step.uid), step.taken);
        } else if (step.what == 'l') {
            slots.LoggedIn(step.uid);
        } else {
            slots.Release(step.uid, step.what == 'R');
        }
    }
}

TEST(ConnectionSlots, EachUserHasAShareAndRootAlwaysAPlace) {
    const std::vector<slots_case_t> cases = {
        {"a user's share", {{'t', 1000, true}, {'t', 1000, true}, {'t', 1000, false}, {'t', 1001, true}}},
        {"the others together leave root's place free",
         {{'t', 1000, true},
          {'t', 1000, true},
          {'t', 1001, true},
          {'t', 1002, false},
          {'t', kRoot, true},
          {'t', kRoot, false}}},
        {"root is held by the total only",
         {{'t', kRoot, true},
          {'t', kRoot, true},
          {'t', kRoot, true},
          {'t', kRoot, true},
          {'t', kRoot, false}}},
        {"root's connections leave the others less",
         {{'t', kRoot, true}, {'t', kRoot, true}, {'t', 1000, true}, {'t', 1001, true}, {'t', 1002, false}}},
        {"a place given back is taken again",
         {{'t', 1000, true}, {'t', 1000, true}, {'r', 1000, true}, {'t', 1000, true}, {'t', 1000, false}}},
        {"giving back what was never taken changes nothing",
         {{'r', 1000, true}, {'t', 1001, true}, {'t', 1001, true}, {'t', 1002, true}, {'t', 1003, false}}},
    };
    for (const slots_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionSlots slots(Limits());
        Walk(slots, c.steps);
    }
}

// Eight places, four of each user, two of those before a login, one place kept for root.
TEST(ConnectionSlots, OnlyAFewOfAUsersConnectionsWaitForALogin) {
    server_limits_t limits = Limits();
    limits.maxConnections = 8;
    limits.maxConnectionsPerUser = 4;
    limits.maxWaitingConnectionsPerUser = 2;
    const std::vector<slots_case_t> cases = {
        {"two waiting, then no more",
         {{'t', 1000, true}, {'t', 1000, true}, {'t', 1000, false}, {'t', 1001, true}}},
        {"a login makes room for one more",
         {{'t', 1000, true}, {'t', 1000, true}, {'l', 1000, true}, {'t', 1000, true}, {'t', 1000, false}}},
        {"logged in, the user's whole share",
         {{'t', 1000, true},
          {'l', 1000, true},
          {'t', 1000, true},
          {'l', 1000, true},
          {'t', 1000, true},
          {'l', 1000, true},
          {'t', 1000, true},
          {'t', 1000, false}}},
        {"a waiting connection ended makes room",
         {{'t', 1000, true}, {'t', 1000, true}, {'r', 1000, true}, {'t', 1000, true}}},
        {"a logged-in one ended leaves the waiting ones as they were",
         {{'t', 1000, true},
          {'l', 1000, true},
          {'t', 1000, true},
          {'t', 1000, true},
          {'R', 1000, true},
          {'t', 1000, false}}},
        {"root waits as often as it likes",
         {{'t', kRoot, true}, {'t', kRoot, true}, {'t', kRoot, true}, {'t', kRoot, true}}},
    };
    for (const slots_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionSlots slots(limits);
        Walk(slots, c.steps);
    }
}

// When the others hold every place, the user holding the most connections that wait for a login gives one
// up to a user that holds fewer; never root, never to a user past its own share.
TEST(ConnectionSlots, AUserWaitingWithFewerConnectionsTakesThePlaceOfOneWithMore) {
    server_limits_t limits = Limits();
    limits.maxConnections = 8;
    limits.maxConnectionsPerUser = 4;
    limits.maxWaitingConnectionsPerUser = 3;
    ConnectionSlots slots(limits);
    // 7 places for the others: 1000 waits with three, 1001 with two, 1002 is logged in with two.
    Walk(slots, {{'t', 1000, true},
                 {'t', 1000, true},
                 {'t', 1000, true},
                 {'t', 1001, true},
                 {'t', 1001, true},
                 {'t', 1002, true},
                 {'l', 1002, true},
                 {'t', 1002, true},
                 {'l', 1002, true},
                 {'t', 1003, false}});
    EXPECT_EQ(slots.Yielding(1003), std::optional<uid_t>(1000));
    EXPECT_EQ(slots.Yielding(1001), std::optional<uid_t>(1000));
    EXPECT_EQ(slots.Yielding(1000), std::nullopt) << "nobody holds more than it";
    EXPECT_EQ(slots.Yielding(kRoot), std::nullopt) << "root has places of its own";
    slots.Release(1000, false);
    EXPECT_TRUE(slots.Take(1003));
    // Now 1000 and 1001 wait with two each and 1003 with one: a user with two finds nobody with more.
    EXPECT_EQ(slots.Yielding(1001), std::nullopt);
    EXPECT_EQ(slots.Yielding(1004), std::optional<uid_t>(1000));
    // A user at its own share of waiting connections takes nobody's place.
    Walk(slots, {{'l', 1003, true}, {'t', kRoot, true}});
    limits.maxWaitingConnectionsPerUser = 2;
    ConnectionSlots capped(limits);
    Walk(capped, {{'t', 1000, true}, {'t', 1000, true}, {'t', 1000, false}});
    EXPECT_EQ(capped.Yielding(1000), std::nullopt);
}

TEST(ConnectionSlots, EightUsersOfSixteenConnectionsLoggedInLeaveRootItsPlaces) {
    const server_limits_t limits;
    ConnectionSlots slots(limits);
    int others = 0;
    for (uid_t uid = 1000; uid < 1008; ++uid) {
        for (int i = 0; i < limits.maxConnectionsPerUser; ++i) {
            const bool taken = slots.Take(uid);
            others += taken;
            if (taken) slots.LoggedIn(uid);
        }
    }
    EXPECT_EQ(others, limits.maxConnections - limits.placesKeptForUncappedUser);
    for (int i = 0; i < limits.placesKeptForUncappedUser; ++i) EXPECT_TRUE(slots.Take(kRoot));
    EXPECT_FALSE(slots.Take(kRoot));
}

// Eight users without an account, each keeping every connection that it may before a login: most places
// stay free for those who log in.
TEST(ConnectionSlots, EightUsersWaitingForALoginLeaveTheOthersMostPlaces) {
    const server_limits_t limits;
    ConnectionSlots slots(limits);
    int waiting = 0;
    for (uid_t uid = 65526; uid < 65534; ++uid) {
        for (int i = 0; i < limits.maxConnectionsPerUser; ++i) waiting += slots.Take(uid);
    }
    EXPECT_EQ(waiting, 8 * limits.maxWaitingConnectionsPerUser);
    for (int i = 0; i < limits.maxConnectionsPerUser; ++i) {
        EXPECT_TRUE(slots.Take(1000));
        slots.LoggedIn(1000);
    }
}

}  // namespace
