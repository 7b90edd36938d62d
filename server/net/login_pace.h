#pragma once

#include <sys/types.h>

#include <QString>
#include <chrono>
#include <functional>
#include <map>

// How often one product account may be logged into, from all local accounts together: kBurst times at
// once and then once more every kInterval. Every login costs the server a password hash; the logins of
// each local account are spaced apart where they are verified, and this bounds what several local
// accounts that share the password of one product account can make the server spend. Only successes
// count, so that nobody without the password can use up an account's logins. Root is not paced. Main
// thread only.
class LoginPace {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr int kBurst = 10;
    static constexpr std::chrono::milliseconds kInterval{100};
    // Beyond this many paced accounts, those that have all their logins back are forgotten.
    static constexpr size_t kMaxTracked = 4096;

    explicit LoginPace(Clock clock = &std::chrono::steady_clock::now);

    // Whether `account` may try to log in as `login` now.
    bool Admit(uid_t account, const QString& login) const;
    // Counts a successful login of `login` from `account`.
    void Succeeded(uid_t account, const QString& login);

  private:
    using time_point = std::chrono::steady_clock::time_point;

    Clock clock_;
    // When each login has all its logins back: its logins so far, kInterval each, from the time it started
    // using them up.
    std::map<QString, time_point> full_;
};
