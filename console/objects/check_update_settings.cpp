#include "check_update_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QThread>
#include <cerrno>
#include <cstring>

#include "console_log.h"
#include "fd.h"
#include "meeting_points.h"

namespace {

const char* const kFolder = meeting_points::kConsoleMarkerFolder;
const char* const kMarkerName = meeting_points::kConsoleMarkerName;
constexpr std::chrono::seconds kPeriod(5);
// Every user's console shares the folder with the server, and nobody may remove or replace what another
// put there, as in /tmp.
constexpr mode_t kFolderMode = 01777;

QString SystemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Opens the shared folder, making it when it is missing, without following a link at any step: the folder
// is in /tmp, where anyone may put a link or a folder of their own in its place. A folder that is not a
// folder of the caller or of root stays closed, with the reason in `refusal`; one of the caller's is given
// its mode back (also one made by an older console without the sticky bit).
fd_t OpenSharedFolder(const QString& path, QString& refusal) {
    const QByteArray name = QFile::encodeName(path);
    // Made private, and opened to everyone only through the descriptor once it is known to be ours.
    if (mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
        qCWarning(lcConsoleObjects).noquote() << "Error create directory: " + SystemError();
        return fd_t();
    }
    fd_t folder(open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.IsOpen()) {
        refusal = errno == ELOOP || errno == ENOTDIR ? path + " is a link or not a folder"
                                                     : path + ": " + SystemError();
        return fd_t();
    }
    struct stat st {};
    if (fstat(folder.get(), &st) != 0) {
        refusal = path + ": " + SystemError();
        return fd_t();
    }
    if (st.st_uid != geteuid() && st.st_uid != 0) {
        refusal = path + " belongs to user " + QString::number(st.st_uid);
        return fd_t();
    }
    if (st.st_uid == geteuid() && (st.st_mode & 07777) != kFolderMode &&
        fchmod(folder.get(), kFolderMode) != 0)
        qCWarning(lcConsoleObjects).noquote() << "Error chmod to directory: " + SystemError();
    return folder;
}

// What the server raises, as root: a plain file with no other name (a second name of one of root's files
// is another user's doing).
bool IsServerMarker(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_uid == 0 && st.st_nlink == 1;
}

}  // namespace

std::unique_ptr<CheckUpdateSettings> CheckUpdateSettings::instance_;

CheckUpdateSettings* CheckUpdateSettings::GetInstance() {
    if (!instance_) instance_.reset(new CheckUpdateSettings(QString::fromLatin1(kFolder), kPeriod));
    return instance_.get();
}

CheckUpdateSettings::CheckUpdateSettings(const QString& folder, std::chrono::milliseconds period)
    : folder_(folder), period_(period) {}

CheckUpdateSettings::~CheckUpdateSettings() {
    Stop();
}

void CheckUpdateSettings::Start() {
    if (thread_) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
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
    thread_->wait();
    thread_.reset();
}

void CheckUpdateSettings::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        lock.unlock();
        CheckOnce();
        lock.lock();
        wake_.wait_for(lock, period_, [this] { return stopping_; });
    }
}

void CheckUpdateSettings::CheckOnce() {
    QString refusal;
    const fd_t folder = OpenSharedFolder(folder_, refusal);
    if (!refusal.isEmpty() && refusal != refusal_) {
        qCWarning(lcConsoleObjects).noquote()
            << refusal + ", skipping the configuration-change notifications";
    }
    refusal_ = refusal;
    if (!folder.IsOpen()) return;
    struct stat st {};
    if (fstatat(folder.get(), kMarkerName, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    const MarkerIdentity found{st.st_dev, st.st_ino, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
    const bool toldBefore = found == untaken_;
    if (!IsServerMarker(st)) {
        // Anyone may put something at the path in the shared folder: only what the server raised is news.
        if (!toldBefore) {
            qCWarning(lcConsoleObjects).noquote()
                << folder_ + '/' + QLatin1String(kMarkerName) + " is not the server's marker, left alone";
        }
        untaken_ = found;
        return;
    }
    // Taken before the models hear of it: a marker that the server raises while they reload stays for the
    // next round.
    if (unlinkat(folder.get(), kMarkerName, 0) == 0) {
        if (!toldBefore) TellModels();
        return;
    }
    if (errno == ENOENT || toldBefore) return;
    // In the sticky folder a console takes only what its own user or the folder's owner may remove: the
    // server's marker in root's folder stays for root's console. It is told once, and the server raises a
    // new one (another file) for the next change. The delete is retried in each round.
    qCWarning(lcConsoleObjects).noquote() << "Error remove file lock: " + SystemError();
    untaken_ = found;
    TellModels();
}

void CheckUpdateSettings::TellModels() {
    qCDebug(lcConsoleObjects) << "The server replaced the configuration: the models reload";
    emit needUpdate();
}
