/*
 * Keeps one time point for each non-root user: when its whole burst is back. Count pushes that
 * point one interval further for each use, Earliest derives the next allowed time from it, and
 * Forget drops points already past.
 */
#include "user_pace.h"

#include <algorithm>

UserPace::UserPace(int burst, clock_t::duration interval) : burst_(std::max(burst, 1)), interval_(interval) {}

UserPace::clock_t::time_point UserPace::Earliest(uid_t user, clock_t::time_point now) const {
    const auto full = full_.find(user);
    // With burst 3 and interval 10 s, three uses at 0 leave the point at 30 s, so the earliest is
    // 30 − 20 = 10 s.
    return full == full_.end() ? now : std::max(now, full->second - (burst_ - 1) * interval_);
}

void UserPace::Count(uid_t user, clock_t::time_point now) {
    if (user == kRoot || interval_ <= clock_t::duration::zero()) return;
    const auto [full, added] = full_.emplace(user, now);
    full->second = (added ? now : std::max(full->second, now)) + interval_;
}

void UserPace::Forget(clock_t::time_point now) {
    for (auto it = full_.begin(); it != full_.end();)
        it = it->second <= now ? full_.erase(it) : std::next(it);
}
