#pragma once

#include <sys/types.h>

#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <utility>

// The brake on password guessing, kept apart for each local account that connects (the peer's uid),
// so that a stranger who guesses wrong locks out nobody but that account. Two counters of failed
// logins, each locking for three minutes at its third failure:
// - one for the whole account, over every login it tries, which any success from it resets;
// - one per login name tried from the account, which only a success of that same login from it
//   resets, so that an account with a product login of its own cannot interleave guesses at another
//   login with logins of its own.
// The first attempt after a lock has run out starts that counter from zero again.
class LoginLockout {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr int kFailuresToLock = 3;
    static constexpr std::chrono::seconds kLockTime{180};
    // Login names are chosen by whoever connects; beyond this many counters the stalest unlocked one
    // is forgotten.
    static constexpr int kMaxTrackedCounters = 4096;

    // What the lock-out says before the credentials of an attempt are looked at.
    struct admission_t {
        bool refused = false;          // locked: refuse without looking at the credentials
        bool accountUnlocked = false;  // the account's lock ran out with this attempt
        bool loginUnlocked = false;    // the lock of this login from the account ran out with this attempt
    };
    // Which locks a failed attempt started.
    struct failure_t {
        bool accountLocked = false;
        bool loginLocked = false;
    };

    explicit LoginLockout(Clock clock = &std::chrono::steady_clock::now);

    // `account`: the uid of the local account that made the attempt; without a login (its text not read
    // yet), only the account's own counter is asked.
    admission_t Admit(uid_t account, const std::optional<QString>& login);
    // `login` is empty when the attempt did not even name one.
    failure_t RecordFailure(uid_t account, const QString& login);
    void RecordSuccess(uid_t account, const QString& login);

  private:
    struct counter_t {
        int failures = 0;
        std::chrono::steady_clock::time_point lockedAt;
        std::chrono::steady_clock::time_point lastFailure;
    };
    // An account's own counter has no login.
    using key_t = std::pair<uid_t, std::optional<QString>>;

    // True when the counter is locked now; a lock that ran out resets the counter and sets `unlocked`.
    bool IsLocked(const key_t& key, bool& unlocked);
    // Counts one failure; true when that starts the lock.
    bool Count(const key_t& key);
    bool IsLockedNow(const counter_t& counter) const;
    void ForgetStalest();

    Clock clock_;
    std::map<key_t, counter_t> counters_;
};
