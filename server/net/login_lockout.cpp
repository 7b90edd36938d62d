#include "login_lockout.h"

LoginLockout::LoginLockout(Clock clock) : clock_(std::move(clock)) {}

bool LoginLockout::IsLocked(counter_t& counter, bool& unlocked) const {
    if (counter.failures < kFailuresToLock) return false;
    if (clock_() - counter.lockedAt < kLockTime) return true;
    counter.failures = 0;
    unlocked = true;
    return false;
}

bool LoginLockout::Count(counter_t& counter) const {
    counter.lastFailure = clock_();
    if (++counter.failures != kFailuresToLock) return false;
    counter.lockedAt = counter.lastFailure;
    return true;
}

LoginLockout::admission_t LoginLockout::Admit(const QString& login) {
    admission_t admission;
    if (IsLocked(daemon_, admission.daemonUnlocked)) {
        admission.refused = true;
        return admission;
    }
    const auto found = logins_.find(login);
    if (found != logins_.end() && IsLocked(found.value(), admission.loginUnlocked)) admission.refused = true;
    return admission;
}

LoginLockout::failure_t LoginLockout::RecordFailure(const QString& login) {
    failure_t failure;
    failure.daemonLocked = Count(daemon_);
    if (login.isEmpty()) return failure;
    if (!logins_.contains(login) && logins_.size() >= kMaxTrackedLogins) ForgetStalestLogin();
    failure.loginLocked = Count(logins_[login]);
    return failure;
}

void LoginLockout::RecordSuccess(const QString& login) {
    daemon_.failures = 0;
    logins_.remove(login);
}

void LoginLockout::ForgetStalestLogin() {
    // A login that is locked now is the last to be forgotten: flooding the table with new names
    // must not lift its lock.
    const auto now = clock_();
    const auto isLocked = [&](const counter_t& counter) {
        return counter.failures >= kFailuresToLock && now - counter.lockedAt < kLockTime;
    };
    auto stalest = logins_.end();
    for (auto it = logins_.begin(); it != logins_.end(); ++it) {
        if (stalest == logins_.end()) {
            stalest = it;
            continue;
        }
        const bool itLocked = isLocked(it.value());
        const bool stalestLocked = isLocked(stalest.value());
        if (itLocked != stalestLocked ? stalestLocked
                                      : it.value().lastFailure < stalest.value().lastFailure) {
            stalest = it;
        }
    }
    if (stalest != logins_.end()) logins_.erase(stalest);
}
