/*
 * Doubles the retry pause with each failure up to the longest pause, and remembers which failures
 * were already reported; Succeeded resets both.
 */
#include "retry_pacer.h"

#include <algorithm>

bool RetryPacer::Failed(Clock::time_point now, const std::string& failure) {
    // With a first pause of 1 s and a longest of 8 s, successive failures wait 1, 2, 4, 8, then 8
    // s.
    pause_ = pause_ == Clock::duration::zero() ? firstPause_ : std::min(2 * pause_, longestPause_);
    nextAttempt_ = now + pause_;
    // Clearing the whole set lets earlier failures be reported again once more.
    if (seen_.size() >= kMaxRemembered) seen_.clear();
    return seen_.insert(failure).second;
}

void RetryPacer::Succeeded() {
    pause_ = Clock::duration::zero();
    nextAttempt_ = Clock::time_point::min();
    seen_.clear();
}
