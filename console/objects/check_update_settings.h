#pragma once

#include <sys/types.h>

#include <QObject>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

class QThread;

// Watches, on a thread of its own, for the marker with which the server announces that it has replaced
// the configuration, and tells the models to reload. The console makes the marker's folder, sticky and
// open to every user's console, since the server raises the marker only where that folder exists; so
// anyone may put something at the marker's path, and only a marker of root's, as the server raises it, is
// news.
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
    // Tells one file at the marker's path from the next, also where a new one has the number of one removed.
    struct MarkerIdentity {
        dev_t device = 0;
        ino_t inode = 0;
        time_t changedSeconds = 0;
        long changedNanoseconds = 0;
        bool operator==(const MarkerIdentity& other) const {
            return device == other.device && inode == other.inode && changedSeconds == other.changedSeconds &&
                   changedNanoseconds == other.changedNanoseconds;
        }
    };

    CheckUpdateSettings(const QString& folder, std::chrono::milliseconds period);

    void Run();
    // One round on the polling thread: the folder, made when missing, and the marker in it. Only a marker
    // of root's is taken; each is told once: one taken, or one that stays because this console may not
    // remove it. Anything else at its path is left alone, logged once.
    void CheckOnce();
    void TellModels();

    static std::unique_ptr<CheckUpdateSettings> instance_;

    const QString folder_;
    const std::chrono::milliseconds period_;
    // Why the last round did not use the folder (empty when it did), so that each reason is logged once;
    // only the rounds touch it.
    QString refusal_;
    // What stood at the marker's path and could not be taken, when last seen; only the rounds touch it.
    MarkerIdentity untaken_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::unique_ptr<QThread> thread_;
};
