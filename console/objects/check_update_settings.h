#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

class QThread;

// Watches, on a thread of its own, for the marker with which the server announces that it has replaced
// the configuration, and tells the models to reload. The console makes the marker's folder, since the
// server raises the marker only where that folder exists.
class CheckUpdateSettings : public QObject {
    Q_OBJECT
  public:
    static CheckUpdateSettings* GetInstance();
    ~CheckUpdateSettings() override;

    // Starts the polling thread: a check at once, then one every period.
    void Start();
    // Interrupts the polling, even in the middle of its pause, and waits for the thread to end.
    void Stop();

  signals:
    // Emitted on the polling thread: receivers on the GUI thread get it as a queued call.
    void needUpdate();

  private:
    friend class ConsoleTestAccess;
    CheckUpdateSettings(const QString& folder, std::chrono::milliseconds period);

    void Run();
    // One round on the polling thread: the folder, made when missing, and the marker in it.
    void CheckOnce();

    static std::unique_ptr<CheckUpdateSettings> instance_;

    const QString folder_;
    const std::chrono::milliseconds period_;
    // Why the last round did not use the folder (empty when it did), so that each reason is logged once;
    // only the rounds touch it.
    QString refusal_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::unique_ptr<QThread> thread_;
};
