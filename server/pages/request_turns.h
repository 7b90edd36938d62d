#pragma once

#include <sys/types.h>

#include <QString>
#include <QtGlobal>
#include <chrono>
#include <list>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "user_pace.h"

// The shares of a pool's threads between the owners of its requests, apart from the threads and the
// answers, so that tables can try them: which requests may wait for a thread, and which of the waiting
// ones starts next. An owner is the local user that sent a request (the peer's uid) with the product
// account that it acts for (none for a login).
//
// Each user and each account but root's has a few requests running and a few waiting at most, and all
// users but root together all threads but a few. The waiting places of a user are shared between its
// accounts, and those of an account between its users: one that finds them all taken gets the newest
// place of the owner that holds the most of them, when that owner holds more than it then will. The
// next to start is root's, then the one whose user and account have the fewest running, then the one
// whose user and account had their last start longest ago (turns: a user or an account that starts
// one goes behind every other that waits, and one that comes goes behind those already waiting), then
// the one that came first. A few threads may be kept for owners with nothing running, so that one more
// user starts at once while the others hold the rest.
//
// Bookkeeping only: no clock, no threads; the pool tells what comes, starts and leaves.
class RequestTurns {
  public:
    using clock_t = std::chrono::steady_clock;
    using id_t = quint64;

    static constexpr uid_t kRoot = UserPace::kRoot;

    struct shares_t {
        int threads = 8;
        // Requests of one user, and of one account, running at once, and waiting beside those.
        int runningPerOwner = 2;
        int waitingPerOwner = 4;
        // Threads that only root's requests may take.
        int threadsKeptForRoot = 2;
        // Threads besides root's that only a request whose user and account have nothing running takes.
        int threadsKeptForIdleOwners = 0;
        // Two requests of one user (but root) start at least this far apart; the later one waits.
        std::chrono::milliseconds startInterval{0};
    };

    struct owner_t {
        uid_t user = uid_t(-1);
        QString account;  // empty: none
    };

    explicit RequestTurns(const shares_t& shares);

    // A request that came; it waits until it starts or leaves.
    void Arrive(id_t id, const owner_t& owner);
    // Whether a waiting request keeps its place: nothing when its user's or its account's places are
    // all taken and nobody gives one up; otherwise the requests that give theirs up to it (to be
    // answered that the server is busy, and to leave).
    std::optional<std::vector<id_t>> Seat(id_t id) const;
    // The waiting request that starts now, if one may.
    std::optional<id_t> Next(clock_t::time_point now) const;
    void Start(id_t id, clock_t::time_point now);
    // A request that is done, or that left without running.
    void Leave(id_t id);
    // When the first request held back only by its user's last start may start; forgets the starts
    // that hold nothing back any more.
    std::optional<clock_t::time_point> NextSpacedStart(clock_t::time_point now);

    int Running() const;
    int Waiting() const;

  private:
    struct request_t {
        id_t id = 0;
        owner_t owner;
        bool running = false;
    };
    using requests_t = std::list<request_t>;

    // What runs, counted once for each pick.
    struct running_t {
        int all = 0;
        int byOthers = 0;  // all but root's
        std::map<uid_t, int> byUser;
        std::map<QString, int> byAccount;
    };

    running_t CountRunning() const;
    // Running requests of the request's user and of its account, root's apart.
    static std::pair<int, int> RunningOf(const request_t& request, const running_t& running);
    // Whether a waiting request of a user other than root may start beside those that run.
    bool MayStart(const request_t& request, const running_t& running, clock_t::time_point now) const;
    // The later and the earlier of the places in the line of the request's user and account.
    std::pair<quint64, quint64> Place(const request_t& request) const;
    // Puts the owner's user and account at the end of the line (`behindOthers`), or only where they are
    // not in it yet; takes them out of it when they have nothing waiting.
    void Line(const owner_t& owner, bool behindOthers);
    int WaitingOf(const owner_t& owner, bool sameUser) const;

    const shares_t shares_;
    requests_t requests_;  // in the order they came
    // Where each user and account with requests waiting stands in the line: the lower, the sooner.
    std::map<uid_t, quint64> userTurns_;
    std::map<QString, quint64> accountTurns_;
    quint64 lastTurn_ = 0;
    // The starts of each user's requests, while they may hold the next one back.
    UserPace starts_;
};
