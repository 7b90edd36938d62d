/*
 * Each counter is keyed by uid and an optional login. Count records a failure, IsLocked reports a
 * live lock or erases one that ran out, and Admit checks the account counter before the login's.
 * RecordSuccess erases both counters, and ForgetStalest makes room before a new key would exceed
 * kMaxTrackedCounters.
 */
#include "login_lockout.h"

LoginLockout::LoginLockout(Clock clock) : clock_(std::move(clock)) {}

bool LoginLockout::IsLockedNow(const counter_t& counter) const {
    // Example: a third failure at t locks until t + 180 s, so at t + 179 s the lock still holds.
    return counter.failures >= kFailuresToLock && clock_() - counter.lockedAt < kLockTime;
}

bool LoginLockout::IsLocked(const key_t& key, bool& unlocked) {
    const auto found = counters_.find(key);
    // A counter under three failures refuses nothing and keeps counting.
    if (found == counters_.end() || found->second.failures < kFailuresToLock) return false;
    if (IsLockedNow(found->second)) return true;
    counters_.erase(found);
    unlocked = true;
    return false;
}

bool LoginLockout::Count(const key_t& key) {
    if (counters_.count(key) == 0 && counters_.size() >= size_t(kMaxTrackedCounters)) ForgetStalest();
    counter_t& counter = counters_[key];
    counter.lastFailure = clock_();
    // Only the failure that reaches exactly three reports a new lock; later failures report none.
    if (++counter.failures != kFailuresToLock) return false;
    counter.lockedAt = counter.lastFailure;
    return true;
}

LoginLockout::admission_t LoginLockout::Admit(uid_t account, const std::optional<QString>& login) {
    admission_t admission;
    admission.refused = IsLocked({account, std::nullopt}, admission.accountUnlocked);
    if (!admission.refused && login) admission.refused = IsLocked({account, login}, admission.loginUnlocked);
    return admission;
}

LoginLockout::failure_t LoginLockout::RecordFailure(uid_t account, const QString& login) {
    failure_t failure;
    failure.accountLocked = Count({account, std::nullopt});
    if (!login.isEmpty()) failure.loginLocked = Count({account, login});
    return failure;
}

void LoginLockout::RecordSuccess(uid_t account, const QString& login) {
    counters_.erase({account, std::nullopt});
    counters_.erase({account, login});
}

void LoginLockout::ForgetStalest() {
    // A counter that is locked now is the last to be forgotten: flooding the table with new names
    // must not lift its lock.
    auto stalest = counters_.end();
    for (auto it = counters_.begin(); it != counters_.end(); ++it) {
        if (stalest == counters_.end()) {
            stalest = it;
            continue;
        }
        const bool itLocked = IsLockedNow(it->second);
        const bool stalestLocked = IsLockedNow(stalest->second);
        // An unlocked counter is always chosen over a locked one; between two alike, the one with
        // the older last failure is chosen.
        if (itLocked != stalestLocked ? stalestLocked
                                      : it->second.lastFailure < stalest->second.lastFailure) {
            stalest = it;
        }
    }
    if (stalest != counters_.end()) counters_.erase(stalest);
}
