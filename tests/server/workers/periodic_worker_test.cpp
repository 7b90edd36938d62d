/*
 * Checks PeriodicWorker::Run through a worker whose Pass counts its calls. A pass that throws,
 * whether a std::exception or any other value, is logged as "<name>: pass abandoned" and the loop
 * goes on. The first pass runs at once, without waiting a period. stop(), called from inside Pass
 * or from another thread, ends Run even during a long wait.
 */
#include "periodic_worker.h"

#include <gtest/gtest.h>

#include <QString>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "log_capture.h"

namespace {

using namespace std::chrono_literals;

// Throws on its first passes, then counts; stops itself after `passes` passes.
class CountingWorker : public PeriodicWorker {
  public:
    CountingWorker(std::chrono::milliseconds period, int passes)
        : PeriodicWorker("counter", period), passes_(passes) {}
    std::atomic<int> done{0};

  protected:
    // Pass 1 throws a std::runtime_error whose text must reach the log, and pass 2 throws an int,
    // which the loop must also survive; from pass passes_ on, stop() ends Run, so with 4 passes
    // done ends at exactly 4.
    void Pass() override {
        const int pass = ++done;
        if (pass == 1) throw std::runtime_error("internal error");
        if (pass == 2) throw 7;
        if (pass >= passes_) stop();
    }

  private:
    const int passes_;
};

TEST(PeriodicWorker, APassThatThrowsIsLoggedAndTheLoopGoesOn) {
    LogCapture log;
    CountingWorker worker(1ms, 4);
    worker.Run();
    EXPECT_EQ(worker.done, 4);
    EXPECT_TRUE(log.Text().contains("counter: pass abandoned: internal error")) << log.Text().toStdString();
    EXPECT_EQ(log.Text().count("counter: pass abandoned"), 2);
}

TEST(PeriodicWorker, FirstPassAtOnceAndStopEndsTheWaitAtOnce) {
    // With a period of an hour, only the immediate first pass can happen before the ten-second
    // deadline; join returns promptly only if stop() wakes the waiting loop, and done staying 1
    // shows that no pass ran after stop.
    CountingWorker worker(1h, 1000);
    std::thread thread([&] { worker.Run(); });
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (worker.done < 1 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(worker.done, 1);
    worker.stop();
    thread.join();
    EXPECT_EQ(worker.done, 1);
}

}  // namespace
