#pragma once

#include <atomic>

#include "gate.h"

// Holds every thread of Qt's global thread pool until the test lets go, so that a test can look at what
// the console does while the work that it hands to the pool waits. The threads go free at the latest when
// the object ends.
class HeldThreadPool {
  public:
    HeldThreadPool();
    ~HeldThreadPool();
    HeldThreadPool(const HeldThreadPool&) = delete;
    HeldThreadPool& operator=(const HeldThreadPool&) = delete;

    // Waits until every thread of the pool is held; false when they are not within a few seconds.
    bool Held() const;
    void LetGo();

  private:
    Gate gate_;
    int threads_;
    std::atomic<int> held_{0};
};
