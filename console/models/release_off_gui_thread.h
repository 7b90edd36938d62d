#pragma once

#include <QThreadPool>
#include <utility>

// Hands `value` to Qt's thread pool, which destroys it there: freeing a model's rows one by one holds the
// window for as long as it takes (ten thousand audit rows, several milliseconds). Without a pool (the
// application is ending) it is destroyed here.
template <typename T>
void ReleaseOffGuiThread(T value) {
    QThreadPool* pool = QThreadPool::globalInstance();
    if (pool == nullptr) return;
    pool->start([held = std::move(value)]() mutable { T(std::move(held)); });
}
