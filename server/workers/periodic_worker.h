#pragma once

#include <QObject>
#include <chrono>
#include <condition_variable>
#include <mutex>

// A background worker: Run() does one pass at once and then one every period on the thread the worker
// was moved to, until stop(). Whatever a pass throws is logged and the next pass comes as planned, so
// a database that fails for a while never ends the server.
class PeriodicWorker : public QObject {
    Q_OBJECT
  public:
    // name: how the log lines name the worker.
    PeriodicWorker(const char* name, std::chrono::milliseconds period);

    // One pass; an exception it throws is logged, not passed on.
    void RunPass();

    // Ends Run() after the pass in progress, at once if it is waiting. The server never stops its
    // workers; tests do.
    void stop();

  public slots:
    void Run();

  protected:
    virtual void Pass() = 0;

  private:
    const char* const name_;
    const std::chrono::milliseconds period_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool running_ = true;
};
