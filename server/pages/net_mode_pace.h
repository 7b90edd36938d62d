#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <set>

#include "user_pace.h"

// How often each local account (the uid of the process at the other end of the connection) may change
// the network mode: kBurst changes at once, then one more every kInterval (a UserPace). Every change costs
// a full rule application in the engine and an audit row that is never held back, so this is the bound on
// both. The pages' threads share the dispatcher's one.
class NetModePace {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr int kBurst = 10;
    // As often as the engine looks for a rule application.
    static constexpr std::chrono::seconds kInterval{5};

    explicit NetModePace(Clock clock = &std::chrono::steady_clock::now);

    // Whether `account` may change the mode now; true counts the change. The first refusal after a
    // change is logged.
    bool Admit(uid_t account);

  private:
    Clock clock_;
    std::mutex mutex_;
    UserPace pace_{kBurst, kInterval};
    std::set<uid_t> refused_;  // refused since their last change, while they are held back
};
