/*
 * full_ holds, for each login, the time when its whole burst is back, and Admit allows a login
 * while that time is at most 900 ms ahead. Ten successes at one instant put it 1000 ms ahead, so
 * the eleventh waits 100 ms.
 */
#include "login_pace.h"

#include <algorithm>

namespace {

constexpr uid_t kRoot = 0;

}  // namespace

LoginPace::LoginPace(Clock clock) : clock_(std::move(clock)) {}

bool LoginPace::Admit(uid_t account, const QString& login) const {
    if (account == kRoot) return true;
    const auto found = full_.find(login);
    return found == full_.end() || found->second - clock_() <= (kBurst - 1) * kInterval;
}

void LoginPace::Succeeded(uid_t account, const QString& login) {
    if (account == kRoot) return;
    const time_point now = clock_();
    // Pruning runs only for a new login, and it drops the logins whose logins are all back.
    if (full_.size() >= kMaxTracked && full_.count(login) == 0) {
        for (auto it = full_.begin(); it != full_.end();)
            it = it->second <= now ? full_.erase(it) : std::next(it);
    }
    time_point& full = full_[login];
    full = std::max(full, now) + kInterval;
}
