#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// A thread of its own that retries what its owner could not finish: while something is pending it makes an
// attempt after a pause that starts at `first` and doubles up to `longest`, and once nothing is pending it
// waits to be woken and starts again from the first pause. It shares its owner's mutex: `pending` and
// `attempt` run with it held, so they see the owner's state as its other callers leave it. An attempt may
// release the mutex through the lock it is given while it waits for something slow (a file another
// process holds), so that the owner's other callers never wait for a retry; it holds it again when it
// returns. An attempt that can throw catches in `attempt`, where the owner logs it its own way.
class BackoffRetry {
  public:
    struct Pauses {
        std::chrono::milliseconds first;
        std::chrono::milliseconds longest;
    };
    using Attempt = std::function<void(std::unique_lock<std::mutex>& held)>;

    BackoffRetry(std::mutex& mutex, Pauses pauses, std::function<bool()> pending, Attempt attempt);
    // Stops, as Stop().
    ~BackoffRetry();
    BackoffRetry(const BackoffRetry&) = delete;
    BackoffRetry& operator=(const BackoffRetry&) = delete;

    // With the mutex held, after a failure that left something pending: starts the thread on the first call,
    // wakes it if it waits for work. A pause under way is not cut short.
    void Wake();
    // Without the mutex held: ends the thread, a pause under way included, and waits for it. No attempt
    // follows; what is pending stays so.
    void Stop();
    // With the mutex held, inside `attempt`: the pause that came before it.
    std::chrono::milliseconds LastPause() const { return pause_; }

  private:
    void Run();

    std::mutex& mutex_;
    const Pauses pauses_;
    const std::function<bool()> pending_;
    const Attempt attempt_;
    std::condition_variable wake_;
    std::chrono::milliseconds pause_{0};
    bool stopping_ = false;
    std::thread thread_;
};
