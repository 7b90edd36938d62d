#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class child_process_t;

// The intrusion-detection sensor while the engine runs it as its child. Its output goes to the
// engine's own streams (nothing to drain), it dies with the engine, and it is always reaped.
// Guarded, because rule application and the shutdown path both reach it.
class SensorProcess {
public:
    SensorProcess();
    ~SensorProcess();

    // Starts argv (argv[0] a full path); false when it could not be started (logged).
    bool Start(const std::vector<std::string>& argv);
    // SIGTERM, up to `grace` for the exit, then SIGKILL; reaped either way. Does nothing when
    // none is running. Logs "Snort is on, terminate it" and, when TERM was not enough,
    // "Snort is on, kill it".
    void Stop(std::chrono::milliseconds grace);
    bool IsRunning();

private:
    std::mutex mutex_;
    std::unique_ptr<child_process_t> child_;
};
