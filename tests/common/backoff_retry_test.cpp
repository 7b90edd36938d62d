#include "backoff_retry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

using std::chrono::milliseconds;

// What a writer would keep: work that fails a given number of times before it is done. Every attempt
// notes the pause before it, and every look at the work is announced, so that the test waits for the
// retry thread's steps rather than for time.
class Owner {
  public:
    explicit Owner(BackoffRetry::Pauses pauses)
        : retry_(
              mutex_, pauses,
              [this] {
                  ++looks_;
                  changed_.notify_all();
                  return pending_;
              },
              [this](std::unique_lock<std::mutex>&) {
                  pauses_.push_back(retry_.LastPause());
                  if (failuresLeft_ > 0) {
                      --failuresLeft_;
                  } else {
                      pending_ = false;
                  }
                  changed_.notify_all();
              }) {}

    // Work that fails `failures` times before it is done, handed to the retry as a writer does; with
    // `pending` false, a wake with nothing to do.
    void Wake(bool pending, int failures = 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_ = pending;
        failuresLeft_ = failures;
        retry_.Wake();
    }

    // Returns with the retry thread waiting, either a pause or for work, once `done` holds.
    template <typename Done>
    bool WaitUntil(Done done) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), done);
    }

    bool Pending() const { return pending_; }
    int Looks() const { return looks_; }
    const std::vector<milliseconds>& Pauses() const { return pauses_; }
    BackoffRetry& Retry() { return retry_; }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool pending_ = false;
    int failuresLeft_ = 0;
    int looks_ = 0;
    std::vector<milliseconds> pauses_;
    BackoffRetry retry_;
};

TEST(BackoffRetry, PausesDoubleUpToTheLongest) {
    Owner owner({milliseconds(1), milliseconds(8)});
    owner.Wake(true, 5);
    ASSERT_TRUE(owner.WaitUntil([&] { return !owner.Pending(); }));
    EXPECT_EQ(owner.Pauses(), (std::vector<milliseconds>{milliseconds(1), milliseconds(2), milliseconds(4),
                                                         milliseconds(8), milliseconds(8), milliseconds(8)}));
}

TEST(BackoffRetry, StartsAgainFromTheFirstPauseOnceNothingIsPending) {
    Owner owner({milliseconds(1), milliseconds(1000)});
    owner.Wake(true, 2);
    ASSERT_TRUE(owner.WaitUntil([&] { return !owner.Pending(); }));
    owner.Wake(true, 1);
    ASSERT_TRUE(owner.WaitUntil([&] { return !owner.Pending(); }));
    EXPECT_EQ(owner.Pauses(), (std::vector<milliseconds>{milliseconds(1), milliseconds(2), milliseconds(4),
                                                         milliseconds(1), milliseconds(2)}));
}

// An hour's pause, or no work at all: Stop returning at all shows that it ends the wait, with no attempt.
TEST(BackoffRetry, StopEndsTheWaitWithoutAnAttempt) {
    for (const bool pending : {true, false}) {
        SCOPED_TRACE(pending ? "in a pause" : "waiting for work");
        Owner owner({std::chrono::hours(1), std::chrono::hours(1)});
        owner.Wake(pending);
        ASSERT_TRUE(owner.WaitUntil([&] { return owner.Looks() > 0; }));
        owner.Retry().Stop();
        EXPECT_TRUE(owner.Pauses().empty());
    }
}

}  // namespace
