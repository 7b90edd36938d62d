#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// Holds the fake server's thread until the test opens it, so that a test can keep an answer back while
// it looks at what the console does meanwhile.
class Gate {
  public:
    void Open();
    // Waits until the gate is open; false after `limit`, when the test never opened it.
    bool Wait(std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

  private:
    mutable std::mutex mutex_;
    mutable std::condition_variable opened_;
    bool open_ = false;
};
