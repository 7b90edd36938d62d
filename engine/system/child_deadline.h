#pragma once

#include <atomic>
#include <chrono>

// The latest moment by which a child must have ended, set by another thread than the one that waits for it
// once that moment is known: a tool that was handed all its input has a short time left, however long its
// whole run may take while it still reads.
class child_deadline_t {
  public:
    using Clock = std::chrono::steady_clock;

    // The child must end within `limit` from now.
    void Start(std::chrono::milliseconds limit) { at_ = (Clock::now() + limit).time_since_epoch().count(); }
    // Whether the deadline was started and has passed at `now`.
    bool Passed(Clock::time_point now) const { return now.time_since_epoch().count() >= at_; }

  private:
    std::atomic<Clock::rep> at_{Clock::time_point::max().time_since_epoch().count()};
};
