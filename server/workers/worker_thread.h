#pragma once

#include <QObject>
#include <QThread>
#include <memory>

// A worker object that lives on a thread of its own; its Run() starts when the thread does. The
// server starts the threads once and never stops them.
struct worker_thread_t {
    std::shared_ptr<QThread> thread;
    std::shared_ptr<QObject> worker;
};

template <typename Worker>
worker_thread_t MakeWorkerThread(std::shared_ptr<Worker> worker) {
    auto thread = std::make_shared<QThread>();
    worker->moveToThread(thread.get());
    QObject::connect(thread.get(), &QThread::started, worker.get(), &Worker::Run);
    return {thread, worker};
}
