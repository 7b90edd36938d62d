/*
 * Fills each of maxThreadCount() pool slots with a task that counts itself held and blocks on the
 * gate. Gate::Wait's default limit frees the tasks after ten seconds even if LetGo() is never
 * called. The destructor opens the gate and waits for the pool to drain, so no task outlives the
 * gate.
 */
#include "held_thread_pool.h"

#include <QThreadPool>
#include <chrono>
#include <thread>

HeldThreadPool::HeldThreadPool() : threads_(QThreadPool::globalInstance()->maxThreadCount()) {
    for (int i = 0; i < threads_; ++i) {
        QThreadPool::globalInstance()->start([this] {
            ++held_;
            gate_.Wait();
        });
    }
}

HeldThreadPool::~HeldThreadPool() {
    LetGo();
    QThreadPool::globalInstance()->waitForDone();
}

bool HeldThreadPool::Held() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Polls the counter every millisecond, since the tasks report only by incrementing it.
    while (held_ < threads_) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void HeldThreadPool::LetGo() {
    gate_.Open();
}
