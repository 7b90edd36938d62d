/*
 * Holds at most one sensor child, behind a mutex. Start stores the new child only after it has
 * started. Stop asks a running child to end within the grace period, then drops it.
 */
#include "sensor_process.h"

#include "child_process.h"
#include "engine_log.h"

SensorProcess::SensorProcess() = default;
SensorProcess::~SensorProcess() = default;

bool SensorProcess::Start(const std::vector<std::string>& argv) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto child = std::make_unique<child_process_t>();
    child_process_t::Options options;
    options.endWithParent = true;
    if (!child->Start(argv, options)) return false;
    // Only a started child is stored; a failed start leaves child_ untouched.
    child_ = std::move(child);
    return true;
}

void SensorProcess::Stop(std::chrono::milliseconds grace) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!child_) return;
    if (child_->IsRunning()) {
        EngineLog::Info("Snort is on, terminate it\n");
        if (!child_->Stop(grace)) EngineLog::Warning("Snort is on, kill it\n");
    }
    child_.reset();
}

bool SensorProcess::IsRunning() {
    std::lock_guard<std::mutex> lock(mutex_);
    return child_ && child_->IsRunning();
}
