#pragma once

#include <chrono>
#include <set>
#include <string>

// When to try a pending request again after it failed for a reason that does not go away by itself
// (a rule set that a tool rejected or did not finish with): after a pause that doubles with every
// failure in a row, up to a longest pause, or at once when the request itself changed. It also
// tells which failures are new, so that each is logged once however often it repeats.
class RetryPacer {
public:
    using Clock = std::chrono::steady_clock;

    RetryPacer(Clock::duration firstPause, Clock::duration longestPause)
        : firstPause_(firstPause), longestPause_(longestPause) {}

    // A failed attempt at `now`. True when `failure` was not seen since the last success: the caller
    // logs it then, and only then.
    bool Failed(Clock::time_point now, const std::string& failure);
    // The request changed: the next attempt is due at once; should it fail too, the pauses go on
    // growing from where they were.
    void Changed() { nextAttempt_ = Clock::time_point::min(); }
    void Succeeded();

    bool Due(Clock::time_point now) const { return now >= nextAttempt_; }
    // The pause before the next attempt, as decided by the last failure.
    Clock::duration Pause() const { return pause_; }

private:
    // Failures seen since the last success; forgotten past this many, so that a long run of
    // changing failures cannot grow it without end.
    static constexpr size_t kMaxRemembered = 64;

    const Clock::duration firstPause_;
    const Clock::duration longestPause_;
    Clock::duration pause_{0};
    Clock::time_point nextAttempt_ = Clock::time_point::min();
    std::set<std::string> seen_;
};
