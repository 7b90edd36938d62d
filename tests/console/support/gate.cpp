/*
 * A one-way latch: Open() sets the flag under the lock and wakes every waiter, and Wait() returns
 * true at once after that.
 */
#include "gate.h"

void Gate::Open() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
    }
    opened_.notify_all();
}

bool Gate::Wait(std::chrono::milliseconds limit) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return opened_.wait_for(lock, limit, [this] { return open_; });
}
