/*
 * Run holds the owner's mutex except inside its waits; Stop sets the stop flag under that mutex,
 * so Run cannot miss it, then joins.
 */
#include "backoff_retry.h"

#include <algorithm>

BackoffRetry::BackoffRetry(std::mutex& mutex, Pauses pauses, std::function<bool()> pending, Attempt attempt)
    : mutex_(mutex), pauses_(pauses), pending_(std::move(pending)), attempt_(std::move(attempt)) {}

BackoffRetry::~BackoffRetry() {
    Stop();
}

void BackoffRetry::Wake() {
    if (!thread_.joinable()) thread_ = std::thread(&BackoffRetry::Run, this);
    wake_.notify_all();
}

void BackoffRetry::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void BackoffRetry::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        if (!pending_()) {
            pause_ = std::chrono::milliseconds(0);
            wake_.wait(lock, [this] { return stopping_ || pending_(); });
            continue;
        }
        // With a first pause of 100 ms and a longest of 1 s, the pauses run 100, 200, 400, 800,
        // 1000, 1000 ms.
        pause_ = pause_.count() == 0 ? pauses_.first : std::min(2 * pause_, pauses_.longest);
        if (wake_.wait_for(lock, pause_, [this] { return stopping_; })) break;
        // Checked again because the owner's other callers may have finished the work while the
        // wait released the mutex.
        if (pending_()) attempt_(lock);
    }
}
