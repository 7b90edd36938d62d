#include "connection_slots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

namespace {

using id_t = ConnectionSlots::id_t;
using Outcome = ConnectionSlots::Outcome;
constexpr uid_t kRoot = 0;

struct step_t {
    char what;  // 'a' arrives, 'l' logs in, 's' sends its first byte, 'e' ends
    id_t id;
    uid_t uid;                    // 'a'
    Outcome outcome;              // 'a'
    std::optional<id_t> givenUp;  // 'a': the connection whose place it takes
    std::vector<id_t> placed;     // 'e': the connections of the line that take the places given back
};

step_t Placed(id_t id, uid_t uid) {
    return {'a', id, uid, Outcome::kPlaced, std::nullopt, {}};
}
step_t Taking(id_t id, uid_t uid, id_t givenUp) {
    return {'a', id, uid, Outcome::kPlaced, givenUp, {}};
}
step_t Lined(id_t id, uid_t uid) {
    return {'a', id, uid, Outcome::kLined, std::nullopt, {}};
}
step_t Refused(id_t id, uid_t uid) {
    return {'a', id, uid, Outcome::kRefused, std::nullopt, {}};
}
step_t LogsIn(id_t id) {
    return {'l', id, 0, Outcome::kRefused, std::nullopt, {}};
}
step_t Speaks(id_t id) {
    return {'s', id, 0, Outcome::kRefused, std::nullopt, {}};
}
step_t Ends(id_t id, std::vector<id_t> placed = {}) {
    return {'e', id, 0, Outcome::kRefused, std::nullopt, std::move(placed)};
}

struct slots_case_t {
    const char* name;
    std::vector<step_t> steps;
};

// Steps through the slots, each connection silent until it speaks.
class Walker {
  public:
    explicit Walker(const server_limits_t& limits) : slots(limits) {}

    void Walk(const std::vector<step_t>& steps) {
        for (size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE(i);
            const step_t& step = steps[i];
            if (step.what == 'a') {
                const ConnectionSlots::arrival_t arrival =
                    slots.Arrive(step.id, step.uid, [this](id_t id) { return spoken_.count(id) == 0; });
                EXPECT_EQ(arrival.outcome, step.outcome);
                EXPECT_EQ(arrival.givenUp, step.givenUp);
            } else if (step.what == 'l') {
                slots.LoggedIn(step.id);
            } else if (step.what == 's') {
                spoken_.insert(step.id);
            } else {
                EXPECT_EQ(slots.Leave(step.id), step.placed);
            }
        }
    }

    ConnectionSlots slots;

  private:
    std::set<id_t> spoken_;
};

void WalkCases(const server_limits_t& limits, const std::vector<slots_case_t>& cases) {
    for (const slots_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        Walker(limits).Walk(c.steps);
    }
}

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
    WalkCases(
        Limits(),
        {
            {"a user's share", {Placed(1, 1000), Placed(2, 1000), Refused(3, 1000), Placed(4, 1001)}},
            {"root is held by the total only",
             {Placed(1, kRoot), Placed(2, kRoot), Placed(3, kRoot), Placed(4, kRoot), Refused(5, kRoot)}},
            {"the others together leave root's place free",
             {Placed(1, 1000), LogsIn(1), Placed(2, 1001), LogsIn(2), Placed(3, 1002), LogsIn(3),
              Lined(4, 1003), Placed(5, kRoot), Refused(6, kRoot)}},
            {"a place given back is taken again",
             {Placed(1, 1000), Placed(2, 1000), Ends(1), Placed(3, 1000), Refused(4, 1000)}},
            {"ending what was never there changes nothing",
             {Ends(9), Placed(1, 1001), LogsIn(1), Placed(2, 1002), LogsIn(2), Placed(3, 1003), LogsIn(3),
              Lined(4, 1004)}},
        });
}

// Eight places, four of each user, two of those before a login, one place kept for root.
TEST(ConnectionSlots, OnlyAFewOfAUsersConnectionsWaitForALogin) {
    server_limits_t limits = Limits();
    limits.maxConnections = 8;
    limits.maxConnectionsPerUser = 4;
    limits.maxWaitingConnectionsPerUser = 2;
    WalkCases(limits,
              {
                  {"two waiting, then no more", {Placed(1, 1000), Placed(2, 1000), Refused(3, 1000)}},
                  {"a login makes room for one more",
                   {Placed(1, 1000), Placed(2, 1000), LogsIn(1), Placed(3, 1000), Refused(4, 1000)}},
                  {"logged in, the user's whole share",
                   {Placed(1, 1000), LogsIn(1), Placed(2, 1000), LogsIn(2), Placed(3, 1000), LogsIn(3),
                    Placed(4, 1000), Refused(5, 1000)}},
                  {"a waiting connection ended makes room",
                   {Placed(1, 1000), Placed(2, 1000), Ends(1), Placed(3, 1000)}},
                  {"a logged-in one ended leaves the waiting ones as they were",
                   {Placed(1, 1000), LogsIn(1), Placed(2, 1000), Placed(3, 1000), Ends(1), Refused(4, 1000)}},
                  {"root waits as often as it likes",
                   {Placed(1, kRoot), Placed(2, kRoot), Placed(3, kRoot), Placed(4, kRoot)}},
              });
}

// When the others hold every place, a newcomer takes the place of a silent connection of the user holding the
// most connections that wait for a login, if that is more than the newcomer's user will hold; among users
// holding as many, the oldest silent connection goes, whatever their uids. Root neither gives nor takes.
TEST(ConnectionSlots, ANewcomerTakesThePlaceOfASilentConnectionOfAUserHoldingMore) {
    server_limits_t limits = Limits();
    limits.maxConnections = 8;
    limits.maxConnectionsPerUser = 4;
    limits.maxWaitingConnectionsPerUser = 3;
    // 7 places for the others: 1000 waits with three, 1001 with two, 1002 is logged in with two.
    const std::vector<step_t> full = {Placed(1, 1000), Placed(2, 1000), Placed(3, 1000),
                                      Placed(4, 1001), Placed(5, 1001), Placed(6, 1002),
                                      LogsIn(6),       Placed(7, 1002), LogsIn(7)};
    const auto then = [&](std::vector<step_t> steps) {
        steps.insert(steps.begin(), full.begin(), full.end());
        return steps;
    };
    WalkCases(
        limits,
        {
            {"the oldest silent one of the user holding the most", then({Taking(8, 1003, 1)})},
            {"a connection that has spoken keeps its place", then({Speaks(1), Taking(8, 1003, 2)})},
            {"users holding as many: the oldest silent connection, whatever the uids",
             {Placed(1, 1001), Placed(2, 1001), Placed(3, 1000), Placed(4, 1000), Placed(5, 1002), LogsIn(5),
              Placed(6, 1002), LogsIn(6), Placed(7, 1002), LogsIn(7), Taking(8, 1003, 1)}},
            {"a user with logged-in places of its own takes one too", then({Taking(8, 1002, 1)})},
            {"never from a user holding as many as the newcomer's will",
             then({Taking(8, 1003, 1), Taking(9, 1004, 2), Refused(10, 1001), Taking(11, 1005, 4),
                   Lined(12, 1006), Refused(13, 1000)})},
            {"nothing when every connection of the users holding more has spoken",
             then({Speaks(1), Speaks(2), Speaks(3), Speaks(4), Speaks(5), Lined(8, 1003)})},
            {"a user past its own share takes nobody's place",
             {Placed(1, 1000), Placed(2, 1000), Placed(3, 1000), Placed(4, 1002), LogsIn(4), Placed(5, 1002),
              LogsIn(5), Placed(6, 1002), LogsIn(6), Placed(7, 1002), LogsIn(7), Refused(8, 1002)}},
            {"root's connections are neither given up nor take another's",
             {Placed(1, kRoot), Placed(2, kRoot), Placed(3, kRoot), Placed(4, kRoot), Placed(5, kRoot),
              Placed(6, kRoot), Placed(7, kRoot), Placed(8, kRoot), Refused(9, kRoot), Lined(10, 1000)}},
            {"the one given up gives back no place",
             then({Taking(8, 1003, 1), Speaks(2), Speaks(3), Speaks(4), Speaks(5), Lined(9, 1004), Ends(1),
                   Lined(10, 1005)})},
        });
}

// A user with no connection waiting for a login waits in line when there is no place; the places given back
// go to the line in its order, one connection of each user in it.
TEST(ConnectionSlots, ThoseWithoutAPlaceWaitInLineForTheNextOneGivenBack) {
    server_limits_t limits = Limits();
    limits.maxConnections = 3;
    limits.placesKeptForUncappedUser = 0;
    limits.maxConnectionsInLine = 2;
    const std::vector<step_t> full = {Placed(1, 1000), Placed(2, 1001), Placed(3, 1002)};
    const auto then = [&](std::vector<step_t> steps) {
        steps.insert(steps.begin(), full.begin(), full.end());
        return steps;
    };
    WalkCases(
        limits,
        {
            {"in the order of the line", then({Lined(4, 1003), Lined(5, 1004), Ends(2, {4}), Ends(1, {5})})},
            {"one of each user", then({Lined(4, 1003), Refused(5, 1003), Lined(6, 1004)})},
            {"a user that has a connection waiting for a login does not line up",
             then({Refused(4, 1000), LogsIn(1), Lined(5, 1000), Ends(2, {5})})},
            {"as many as the line holds", then({Lined(4, 1003), Lined(5, 1004), Refused(6, 1005)})},
            {"one that leaves the line gives back no place",
             then({Lined(4, 1003), Lined(5, 1004), Ends(4), Lined(6, 1005), Ends(3, {5}), Ends(1, {6})})},
            {"root does not line up",
             {Placed(1, kRoot), Placed(2, kRoot), Placed(3, kRoot), Refused(4, kRoot)}},
        });
}

TEST(ConnectionSlots, EightUsersOfSixteenConnectionsLoggedInLeaveRootItsPlaces) {
    const server_limits_t limits;
    ConnectionSlots slots(limits);
    id_t id = 0;
    int others = 0;
    for (uid_t uid = 1000; uid < 1008; ++uid) {
        for (int i = 0; i < limits.maxConnectionsPerUser; ++i) {
            const bool placed =
                slots.Arrive(++id, uid, [](id_t) { return false; }).outcome == Outcome::kPlaced;
            others += placed;
            if (placed) slots.LoggedIn(id);
        }
    }
    EXPECT_EQ(others, limits.maxConnections - limits.placesKeptForUncappedUser);
    for (int i = 0; i < limits.placesKeptForUncappedUser; ++i)
        EXPECT_EQ(slots.Arrive(++id, kRoot, nullptr).outcome, Outcome::kPlaced);
    EXPECT_EQ(slots.Arrive(++id, kRoot, nullptr).outcome, Outcome::kRefused);
}

// Eight users without an account, each keeping every connection that it may before a login: most places stay
// free for those who log in.
TEST(ConnectionSlots, EightUsersWaitingForALoginLeaveTheOthersMostPlaces) {
    const server_limits_t limits;
    ConnectionSlots slots(limits);
    id_t id = 0;
    int waiting = 0;
    for (uid_t uid = 65526; uid < 65534; ++uid) {
        for (int i = 0; i < limits.maxConnectionsPerUser; ++i)
            waiting += slots.Arrive(++id, uid, [](id_t) { return true; }).outcome == Outcome::kPlaced;
    }
    EXPECT_EQ(waiting, 8 * limits.maxWaitingConnectionsPerUser);
    for (int i = 0; i < limits.maxConnectionsPerUser; ++i) {
        EXPECT_EQ(slots.Arrive(++id, 1000, [](id_t) { return true; }).outcome, Outcome::kPlaced);
        slots.LoggedIn(id);
    }
}

// 125 users each keeping one silent connection, opened again as soon as it is closed: a console of another
// user takes nobody's place, waits in line, and has its place once the connections before it in line have
// theirs.
TEST(ConnectionSlots, AConsoleBesideUsersEachHoldingOneSilentConnectionHasItsTurn) {
    const server_limits_t limits;
    ConnectionSlots slots(limits);
    const auto silent = [](id_t) { return true; };
    id_t id = 0;
    for (uid_t uid = 20000; uid < 20125; ++uid) {
        const ConnectionSlots::arrival_t arrival = slots.Arrive(++id, uid, silent);
        EXPECT_FALSE(arrival.givenUp);
        EXPECT_EQ(arrival.outcome, id <= id_t(limits.maxConnections - limits.placesKeptForUncappedUser)
                                       ? Outcome::kPlaced
                                       : Outcome::kLined);
    }
    const id_t console = ++id;
    ASSERT_EQ(slots.Arrive(console, 1000, silent).outcome, Outcome::kLined);
    // The oldest silent connections are closed first, and their users at once line up again.
    std::vector<id_t> placed;
    for (id_t lapsed = 1; std::find(placed.begin(), placed.end(), console) == placed.end(); ++lapsed) {
        ASSERT_LT(lapsed, 10u) << "the console's turn never came";
        const std::vector<id_t> now = slots.Leave(lapsed);
        placed.insert(placed.end(), now.begin(), now.end());
        EXPECT_EQ(slots.Arrive(++id, 20000 + uid_t(lapsed) - 1, silent).outcome, Outcome::kLined);
    }
    EXPECT_EQ(placed.size(), 6u) << "five users of the storm were in line before the console";
}

}  // namespace
