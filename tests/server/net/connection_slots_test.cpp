#include "connection_slots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uid_t kRoot = 0;

struct step_t {
    char what;  // 't' take, 'r' release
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
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const step_t& step = c.steps[i];
            if (step.what == 'r') {
                slots.Release(step.uid);
            } else {
                EXPECT_EQ(slots.Take(step.uid), step.taken);
            }
        }
    }
}

TEST(ConnectionSlots, EightUsersOfSixteenConnectionsLeaveRootItsPlaces) {
    const server_limits_t limits;
    ConnectionSlots slots(limits);
    int others = 0;
    for (uid_t uid = 1000; uid < 1008; ++uid) {
        for (int i = 0; i < limits.maxConnectionsPerUser; ++i) others += slots.Take(uid);
    }
    EXPECT_EQ(others, limits.maxConnections - limits.placesKeptForUncappedUser);
    for (int i = 0; i < limits.placesKeptForUncappedUser; ++i) EXPECT_TRUE(slots.Take(kRoot));
    EXPECT_FALSE(slots.Take(kRoot));
}

}  // namespace
