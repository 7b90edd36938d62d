#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>

// How often one local user (the uid of the process at the other end of a connection) may do a thing that
// the server paces: `burst` at once, then one more every `interval`. Root is never paced: it can change the
// database files and stop the server itself. Bookkeeping only: no clock and no lock, which its owner holds.
class UserPace {
  public:
    using clock_t = std::chrono::steady_clock;

    static constexpr uid_t kRoot = 0;

    // A pace with no interval holds nobody back.
    UserPace(int burst, clock_t::duration interval);

    // When the user may go on at the earliest; `now` when it may now.
    clock_t::time_point Earliest(uid_t user, clock_t::time_point now) const;
    // Counts one time the user went on at `now`.
    void Count(uid_t user, clock_t::time_point now);
    // Forgets the users that have their whole burst back: there are never more entries than users that
    // went on in the last `burst` intervals.
    void Forget(clock_t::time_point now);

  private:
    int burst_;
    clock_t::duration interval_;
    // When each user has had its whole burst back: the times it went on, `interval` each, from the time it
    // started using them up.
    std::map<uid_t, clock_t::time_point> full_;
};
