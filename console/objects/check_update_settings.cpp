/*
 * Polls one folder of the server's owner for the marker file on a thread of its own. Start runs
 * Run, which alternates CheckOnce with a wait on the condition variable; Stop cuts that wait
 * short. Each round opens the folder only through the owner check and reads the marker without
 * following links. It compares the marker's device, inode and change time with those last seen,
 * and emits needUpdate for a new file that only its owner may write. At the first look, a marker
 * from before the watcher was made is passed over.
 */
#include "check_update_settings.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QThread>
#include <cerrno>
#include <cstring>

#include "console_log.h"
#include "meeting_points.h"
#include "path_trust.h"
#include "server_endpoint.h"
#include "server_trust.h"

namespace {

const char* const kMarkerName = meeting_points::kConsoleMarkerName;
constexpr std::chrono::seconds kPeriod(5);

// The file system stamps a file with the coarse clock (or later): a marker raised after this reading is
// never taken for an older one. One raised in the same tick just before it counts as news, which costs a
// reload.
timespec CoarseNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now;
}

}  // namespace

std::unique_ptr<CheckUpdateSettings> CheckUpdateSettings::instance_;

CheckUpdateSettings* CheckUpdateSettings::GetInstance() {
    // The marker lies beside the file that names the server's socket, and is trusted as that file is.
    if (!instance_) {
        instance_.reset(new CheckUpdateSettings(QLatin1String(meeting_points::kSocketFolder),
                                                server_endpoint_t().ownerUid, kPeriod));
    }
    return instance_.get();
}

CheckUpdateSettings::CheckUpdateSettings(const QString& folder, uid_t ownerUid,
                                         std::chrono::milliseconds period)
    : folder_(folder), ownerUid_(ownerUid), period_(period), started_(CoarseNow()) {}

CheckUpdateSettings::~CheckUpdateSettings() {
    Stop();
}

void CheckUpdateSettings::Start() {
    if (thread_) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Cleared so that a Start after a Stop polls again.
        stopping_ = false;
    }
    thread_.reset(QThread::create([this] { Run(); }));
    thread_->setObjectName(QStringLiteral("CheckUpdateSettings"));
    thread_->start(QThread::InheritPriority);
}

void CheckUpdateSettings::Stop() {
    if (!thread_) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // The thread runs a member of this object, so it must end before the QThread and the members
    // go; the destructor relies on this.
    thread_->wait();
    thread_.reset();
}

void CheckUpdateSettings::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        // Unlocked during the file system work so that Stop never waits on it. The predicate wait
        // returns at once when stopping_ was set meanwhile.
        lock.unlock();
        CheckOnce();
        lock.lock();
        wake_.wait_for(lock, period_, [this] { return stopping_; });
    }
}

void CheckUpdateSettings::CheckOnce() {
    const QString marker = folder_ + '/' + QLatin1String(kMarkerName);
    QString refusal;
    struct stat st {};
    bool found = false;
    const fd_t folder = server_trust::OpenOwnersFolder(folder_, ownerUid_, refusal);
    if (folder.IsOpen()) {
        found = fstatat(folder.get(), kMarkerName, &st, AT_SYMLINK_NOFOLLOW) == 0;
        // errno is read right after fstatat. ENOENT only means that no marker is there yet, not
        // that the folder is refused.
        if (!found && errno != ENOENT) refusal = marker + ": " + QString::fromLocal8Bit(std::strerror(errno));
    }
    if (!refusal.isEmpty() && refusal != refusal_) {
        qCWarning(lcConsoleObjects).noquote()
            << refusal + ", skipping the configuration-change notifications";
    }
    // Stored even when empty, so a reason that goes away and comes back is logged again.
    refusal_ = refusal;
    if (!refusal.isEmpty()) return;
    const bool firstLook = !looked_;
    looked_ = true;
    if (!found) return;

    const MarkerIdentity identity{st.st_dev, st.st_ino, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
    if (identity == seen_) return;
    // Stored before the trust check, so an untrusted file is warned about once, not every round.
    seen_ = identity;
    QString why;
    if (!S_ISREG(st.st_mode) || !path_trust::OnlyOwnerWrites(st, ownerUid_, marker, why)) {
        qCWarning(lcConsoleObjects).noquote() << marker + " is not the server's marker, left alone";
        return;
    }
    // Example: with started_ at 100.500 s, a marker changed at 100.400 s is skipped; one changed
    // at 100.600 s, or at 100.500 s exactly, is news.
    if (firstLook && !RaisedSinceStart(identity)) return;
    qCDebug(lcConsoleObjects) << "The server replaced the configuration: the models reload";
    emit needUpdate();
}

bool CheckUpdateSettings::RaisedSinceStart(const MarkerIdentity& found) const {
    return found.changedSeconds != started_.tv_sec ? found.changedSeconds > started_.tv_sec
                                                   : found.changedNanoseconds >= started_.tv_nsec;
}
