#pragma once

#include <QHash>
#include <QString>
#include <chrono>
#include <functional>

// The brake on password guessing. Two counters of failed logins, each locking logins for three
// minutes at its third failure:
// - one for the whole daemon, over every login and connection, which any successful login resets;
// - one per login name, which only a success of that same login resets, so that a user with an
//   account of their own cannot interleave guesses at another account with logins of their own.
// The first attempt after a lock has run out starts that counter from zero again.
class LoginLockout {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr int kFailuresToLock = 3;
    static constexpr std::chrono::seconds kLockTime{180};
    // Login names are chosen by whoever connects; beyond this many the stalest entry is forgotten.
    static constexpr int kMaxTrackedLogins = 4096;

    // What the lock-out says before the credentials of an attempt are looked at.
    struct admission_t {
        bool refused = false;         // locked: refuse without looking at the credentials
        bool daemonUnlocked = false;  // the daemon's lock ran out with this attempt
        bool loginUnlocked = false;   // the login's lock ran out with this attempt
    };
    // Which locks a failed attempt started.
    struct failure_t {
        bool daemonLocked = false;
        bool loginLocked = false;
    };

    explicit LoginLockout(Clock clock = &std::chrono::steady_clock::now);

    admission_t Admit(const QString& login);
    // `login` is empty when the attempt did not even name one.
    failure_t RecordFailure(const QString& login);
    void RecordSuccess(const QString& login);

  private:
    struct counter_t {
        int failures = 0;
        std::chrono::steady_clock::time_point lockedAt;
        std::chrono::steady_clock::time_point lastFailure;
    };

    // True when the counter is locked now; a lock that ran out resets the counter and sets `unlocked`.
    bool IsLocked(counter_t& counter, bool& unlocked) const;
    // Counts one failure; true when that starts the lock.
    bool Count(counter_t& counter) const;
    void ForgetStalestLogin();

    Clock clock_;
    counter_t daemon_;
    QHash<QString, counter_t> logins_;
};
