#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace fw {

namespace run_conf {
// The self-test loop runs while this is true; nothing clears it in the daemon.
extern std::atomic<bool> work_st_g;
}  // namespace run_conf

// What the self-test loop depends on; the defaults are the daemon's, tests shorten the waits and
// bring their own clock, files and process check.
struct SelfTestConfig {
    std::string dbFile;
    std::string requestFile;
    std::chrono::seconds minimumPeriod{86400};
    // The wait between passes, also after a pass whose database did not open.
    std::chrono::milliseconds pause{10000};
    std::function<int64_t()> now;
    std::function<bool(const char*)> isAlive;
    // True while the kernel holds an older rule set than the one asked for (the newer one was
    // refused); a self-test then fails. Unset: never.
    std::function<bool()> ruleSetRefused;

    static SelfTestConfig Daemon(std::function<bool()> ruleSetRefused);
};

// The liveness self-test of both daemons: once on the first pass, then whenever the configured
// period (at least minimumPeriod) has passed or the management server asks for one with its marker.
class SelfTestLoop {
  public:
    explicit SelfTestLoop(SelfTestConfig config);

    // One pass. False when the database could not be read: a pending request then stays pending.
    bool Pass();
    // Passes with the configured pause between them while run_conf::work_st_g is true.
    void Run();
    // Registers 13 for the first daemon found dead, or for a refused rule set, else (when
    // registerSuccess) 12. Always true.
    bool CheckApps(bool registerSuccess) const;

  private:
    SelfTestConfig config_;
    int64_t lastTestDate_ = 0;
};

// The daemon's self-test thread body; `ruleSetRefused` asks the daemon's rule application.
void SelfTest(std::function<bool()> ruleSetRefused);

}  // namespace fw
