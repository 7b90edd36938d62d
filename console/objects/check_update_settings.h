#pragma once

#include <sys/types.h>
#include <time.h>

#include <QObject>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

class QThread;

// Watches, on a thread of its own, for the marker with which the server announces that it has replaced
// the configuration, and tells the models to reload. The server raises the marker as a new file each time
// in its own folder, where no other user can put anything; the consoles of every user only read it, so
// each tells its models once of each marker that it finds there.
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
    // Tells one file at the marker's path from the next, also where a new one has the number of one gone.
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

    // Watches the marker in `folder`, trusted only while it and the marker belong to `ownerUid` and nobody
    // else may write them.
    CheckUpdateSettings(const QString& folder, uid_t ownerUid, std::chrono::milliseconds period);

    void Run();
    // One round on the polling thread: the folder's trust, then the marker in it, told when it is another
    // file than the one last seen. Whatever is wrong with either is logged once.
    void CheckOnce();
    // Whether `found` was raised since the watcher was made. Asked at the first look only: a marker from
    // before told of a configuration that the models load anyway; after it, every other file is news.
    bool RaisedSinceStart(const MarkerIdentity& found) const;

    static std::unique_ptr<CheckUpdateSettings> instance_;

    const QString folder_;
    const uid_t ownerUid_;
    const std::chrono::milliseconds period_;
    // When the watcher was made, before any model that it tells has loaded anything, on the clock that the
    // file system stamps files with.
    const timespec started_;
    // Only the rounds touch these. Why the last round did not use the folder (empty when it did), so that
    // each reason is logged once; whether a round has looked into it yet; what stood at the marker's path
    // when last seen.
    QString refusal_;
    bool looked_ = false;
    MarkerIdentity seen_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::unique_ptr<QThread> thread_;
};
