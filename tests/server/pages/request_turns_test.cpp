#include "request_turns.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using std::chrono::milliseconds;
using owner_t = RequestTurns::owner_t;
using id_t = RequestTurns::id_t;

constexpr uid_t kRoot = 0;
const RequestTurns::clock_t::time_point kNow = RequestTurns::clock_t::time_point() + std::chrono::hours(1);

// One thread for everybody, one request of a user or account at a time: each start is a turn.
RequestTurns::shares_t OneThread() {
    RequestTurns::shares_t shares;
    shares.threads = 1;
    shares.runningPerOwner = 1;
    shares.waitingPerOwner = 100;
    shares.threadsKeptForRoot = 0;
    return shares;
}

// The long actions' shares: eight threads, two of them root's and one for an owner with nothing running.
RequestTurns::shares_t LongActions() {
    RequestTurns::shares_t shares;
    shares.threads = 8;
    shares.runningPerOwner = 2;
    shares.waitingPerOwner = 4;
    shares.threadsKeptForRoot = 2;
    shares.threadsKeptForIdleOwners = 1;
    return shares;
}

// Requests come with the ids 1, 2, ... in the order of the list.
void Arrive(RequestTurns& turns, const std::vector<owner_t>& owners, id_t first = 1) {
    for (size_t i = 0; i < owners.size(); ++i) turns.Arrive(first + i, owners[i]);
}

// With every request ending as it starts: the order in which they start.
TEST(RequestTurns, WaitingRequestsStartInTurnsOfTheirUsersAndAccounts) {
    struct Case {
        std::string name;
        std::vector<owner_t> arrivals;
        std::vector<id_t> starts;
    };
    const std::vector<Case> cases = {
        {"each user in its turn, a newcomer behind those waiting",
         {{1000, ""}, {1000, ""}, {1000, ""}, {1001, ""}, {1001, ""}, {1002, ""}, {1003, ""}},
         {1, 4, 6, 7, 2, 5, 3}},
        {"the accounts of one user take turns",
         {{1000, "7"}, {1000, "7"}, {1000, "7"}, {1000, "8"}},
         {1, 4, 2, 3}},
        {"the users of one account take turns", {{1000, "7"}, {1000, "7"}, {1001, "7"}}, {1, 3, 2}},
        {"many accounts of one user are one user's turn",
         {{1000, "7"}, {1000, "8"}, {1000, "9"}, {1001, "10"}},
         {1, 4, 2, 3}},
        {"root first, then in the order they came",
         {{1000, "7"}, {1001, "8"}, {kRoot, "7"}, {kRoot, "9"}},
         {3, 4, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RequestTurns turns(OneThread());
        Arrive(turns, c.arrivals);
        std::vector<id_t> starts;
        while (const std::optional<id_t> next = turns.Next(kNow)) {
            starts.push_back(*next);
            turns.Start(*next, kNow);
            EXPECT_EQ(turns.Next(kNow), std::nullopt) << "one thread";
            turns.Leave(*next);
        }
        EXPECT_EQ(starts, c.starts);
        EXPECT_EQ(turns.Running() + turns.Waiting(), 0);
    }
}

// Who may start beside the requests that run: the shares of each user and account, the threads kept for
// root and for an owner with nothing running, and, of those that may, the one with the fewest running.
TEST(RequestTurns, TheNextToStartIsTheOneWhoseOwnerHasTheFewestRunning) {
    struct Case {
        std::string name;
        std::vector<owner_t> running;
        std::vector<owner_t> waiting;  // ids from 101 on
        std::optional<id_t> next;
    };
    const std::vector<Case> cases = {
        {"a user with nothing running before one with a request running",
         {{1000, "7"}},
         {{1000, "7"}, {1001, "8"}},
         102},
        {"the account's running count as much as the user's", {{1002, "7"}}, {{1000, "7"}, {1001, "8"}}, 102},
        {"the fewest running of user and account together",
         {{1000, "7"}, {1001, "8"}},
         {{1000, "8"}, {1002, "7"}},
         102},
        {"a user's share", {{1000, "7"}, {1000, "8"}}, {{1000, "9"}}, std::nullopt},
        {"an account's share", {{1000, "7"}, {1001, "7"}}, {{1002, "7"}}, std::nullopt},
        {"root's requests are held by no share",
         {{kRoot, "7"}, {kRoot, "7"}, {kRoot, "7"}},
         {{kRoot, "7"}},
         101},
        {"the last threads but root's go to an owner with nothing running",
         {{1000, "7"}, {1001, "8"}, {1002, "9"}, {1003, "10"}, {1004, "11"}},
         {{1000, "7"}, {1005, "8"}, {1006, "12"}},
         103},
        {"and then to nobody but root",
         {{1000, "7"}, {1001, "8"}, {1002, "9"}, {1003, "10"}, {1004, "11"}, {1005, "12"}},
         {{1006, "13"}, {kRoot, "1"}},
         102},
        {"every thread taken",
         {{kRoot, "1"},
          {kRoot, "1"},
          {kRoot, "1"},
          {kRoot, "1"},
          {kRoot, "1"},
          {kRoot, "1"},
          {kRoot, "1"},
          {kRoot, "1"}},
         {{kRoot, "1"}, {1000, "7"}},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RequestTurns turns(LongActions());
        Arrive(turns, c.running);
        for (id_t id = 1; id <= c.running.size(); ++id) turns.Start(id, kNow);
        Arrive(turns, c.waiting, 101);
        EXPECT_EQ(turns.Next(kNow), c.next);
    }
}

// A user's next request waits until its last start is far enough behind; meanwhile the others' start.
TEST(RequestTurns, AUsersStartsAreSpacedApartAndRootsNot) {
    RequestTurns::shares_t shares = OneThread();
    shares.threads = 4;
    shares.startInterval = milliseconds(250);
    RequestTurns turns(shares);
    Arrive(turns, {{1000, ""}, {1000, ""}, {1001, ""}, {kRoot, ""}, {kRoot, ""}});
    turns.Start(1, kNow);
    turns.Leave(1);
    turns.Start(4, kNow);
    turns.Leave(4);
    EXPECT_EQ(turns.Next(kNow), 5u);
    turns.Start(5, kNow);
    EXPECT_EQ(turns.Next(kNow), 3u);
    turns.Start(3, kNow);
    EXPECT_EQ(turns.Next(kNow), std::nullopt);
    EXPECT_EQ(turns.NextSpacedStart(kNow), kNow + milliseconds(250));
    EXPECT_EQ(turns.Next(kNow + milliseconds(249)), std::nullopt);
    EXPECT_EQ(turns.Next(kNow + milliseconds(250)), 2u);
    EXPECT_EQ(turns.NextSpacedStart(kNow + milliseconds(250)), std::nullopt);
}

// The waiting places: a user's are shared between its accounts, an account's between its users; one who
// finds them taken gets the newest place of the one who holds the most, if that one holds more than it
// then will.
TEST(RequestTurns, EachAccountOfAUserAndEachUserOfAnAccountHasItsPlaces) {
    struct Case {
        std::string name;
        std::vector<owner_t> waiting;  // ids from 1 on
        owner_t newcomer;
        std::optional<std::vector<id_t>> yielding;  // nothing: no place
    };
    const std::vector<Case> cases = {
        {"places left", {{1000, "7"}, {1000, "7"}, {1000, "7"}}, {1000, "7"}, std::vector<id_t>{}},
        {"the user's places taken by the same account",
         {{1000, "7"}, {1000, "7"}, {1000, "7"}, {1000, "7"}},
         {1000, "7"},
         std::nullopt},
        {"the user's places taken by another account",
         {{1000, "7"}, {1000, "7"}, {1000, "7"}, {1000, "7"}},
         {1000, "8"},
         std::vector<id_t>{4}},
        {"shared as evenly as they can be",
         {{1000, "7"}, {1000, "8"}, {1000, "7"}, {1000, "8"}},
         {1000, "8"},
         std::nullopt},
        {"from the one that holds the most",
         {{1000, "7"}, {1000, "8"}, {1000, "8"}, {1000, "8"}},
         {1000, "9"},
         std::vector<id_t>{4}},
        {"the account's places taken by another user",
         {{1000, "7"}, {1000, "7"}, {1000, "7"}, {1000, "7"}},
         {1001, "7"},
         std::vector<id_t>{4}},
        {"both at once",
         {{1000, "7"},
          {1000, "7"},
          {1000, "7"},
          {1000, "7"},
          {1001, "8"},
          {1001, "8"},
          {1001, "8"},
          {1001, "8"}},
         {1000, "8"},
         std::vector<id_t>{4, 8}},
        {"a login has only its user's places",
         {{1000, ""}, {1000, ""}, {1000, ""}, {1000, ""}},
         {1000, ""},
         std::nullopt},
        {"another user's login",
         {{1000, ""}, {1000, ""}, {1000, ""}, {1000, ""}},
         {1001, ""},
         std::vector<id_t>{}},
        {"root's are never refused",
         {{kRoot, "7"}, {kRoot, "7"}, {kRoot, "7"}, {kRoot, "7"}, {kRoot, "7"}},
         {kRoot, "7"},
         std::vector<id_t>{}},
        {"root's hold no place",
         {{kRoot, "7"}, {kRoot, "7"}, {kRoot, "7"}, {kRoot, "7"}},
         {1000, "7"},
         std::vector<id_t>{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RequestTurns::shares_t shares = LongActions();
        shares.threads = 0;  // everything waits
        RequestTurns turns(shares);
        Arrive(turns, c.waiting);
        const id_t newcomer = c.waiting.size() + 1;
        turns.Arrive(newcomer, c.newcomer);
        EXPECT_EQ(turns.Seat(newcomer), c.yielding);
    }
}

// Requests that run hold no waiting place.
TEST(RequestTurns, RunningRequestsHoldNoWaitingPlace) {
    RequestTurns turns(LongActions());
    Arrive(turns, {{1000, "7"}, {1000, "7"}, {1000, "7"}, {1000, "7"}, {1000, "7"}, {1000, "7"}});
    turns.Start(1, kNow);
    turns.Start(2, kNow);
    EXPECT_EQ(turns.Seat(6), std::vector<id_t>{});
    turns.Arrive(7, {1000, "7"});
    EXPECT_EQ(turns.Seat(7), std::nullopt);
    EXPECT_EQ(turns.Running(), 2);
    EXPECT_EQ(turns.Waiting(), 5);
}

}  // namespace
