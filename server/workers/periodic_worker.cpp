/*
 * Run loops over passes under a mutex that guards running_; stop clears the flag under that mutex
 * and wakes the timed wait, so Run returns without waiting out the period.
 */
#include "periodic_worker.h"

#include <exception>

#include "server_log.h"

PeriodicWorker::PeriodicWorker(const char* name, std::chrono::milliseconds period)
    : name_(name), period_(period) {}

void PeriodicWorker::RunPass() {
    try {
        Pass();
    } catch (const std::exception& e) {
        qCWarning(lcServerWorkers).noquote()
            << QString::fromLatin1(name_) + ": pass abandoned: " + QString::fromLocal8Bit(e.what());
    } catch (...) {
        qCWarning(lcServerWorkers).noquote() << QString::fromLatin1(name_) + ": pass abandoned";
    }
}

void PeriodicWorker::stop() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        running_ = false;
    }
    wake_.notify_all();
}

void PeriodicWorker::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (running_) {
        // Released during the pass, so stop never blocks behind a long pass.
        lock.unlock();
        RunPass();
        lock.lock();
        wake_.wait_for(lock, period_, [this] { return !running_; });
    }
}
