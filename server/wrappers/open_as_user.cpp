#include "open_as_user.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QFile>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <thread>

namespace {

QString Reason() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool IsProcessIdentity(const fs_identity_t& who) {
    if (who.uid != geteuid() || who.gid != getegid()) return false;
    const int count = getgroups(0, nullptr);
    if (count < 0) return false;
    std::vector<gid_t> own(static_cast<size_t>(count));
    if (getgroups(count, own.data()) != count) return false;
    return own == who.groups;
}

// Takes the identity for the calling thread only. The raw system call, because the C library's
// setgroups changes every thread of the process.
bool AdoptIdentity(const fs_identity_t& who, QString& reason) {
    if (syscall(SYS_setgroups, who.groups.size(), who.groups.data()) != 0) {
        reason = "cannot take the user's groups: " + Reason();
        return false;
    }
    // Neither call reports failure; asking with an invalid id returns the one in force.
    setfsgid(who.gid);
    setfsuid(who.uid);
    if (uid_t(setfsuid(uid_t(-1))) != who.uid || gid_t(setfsgid(gid_t(-1))) != who.gid) {
        reason = QStringLiteral("cannot take the user's identity");
        return false;
    }
    return true;
}

// Walks the path from the root one component at a time, refusing links on the way.
int OpenWithoutLinks(const QString& path, int flags, mode_t mode, QString& reason) {
    QStringList parts = path.split('/', Qt::SkipEmptyParts);
    if (!path.startsWith('/') || parts.isEmpty()) {
        reason = QStringLiteral("not an absolute path to a file");
        return -1;
    }
    const QByteArray last = QFile::encodeName(parts.takeLast());
    int dir = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (const QString& part : parts) {
        if (dir < 0) break;
        const int next =
            openat(dir, QFile::encodeName(part).constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        close(dir);
        errno = error;
        dir = next;
    }
    if (dir < 0) {
        reason = errno == ENOTDIR || errno == ELOOP
                     ? QStringLiteral("a folder on the path is a link or no folder")
                     : Reason();
        return -1;
    }
    const int fd = openat(dir, last.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    const int error = errno;
    close(dir);
    if (fd < 0)
        reason = error == ELOOP ? QStringLiteral("the file is a link")
                                : QString::fromLocal8Bit(std::strerror(error));
    return fd;
}

}  // namespace

int OpenAsUser(const fs_identity_t& who, const QString& path, int flags, mode_t mode, QString& reason) {
    if (IsProcessIdentity(who)) return OpenWithoutLinks(path, flags, mode, reason);
    int fd = -1;
    std::thread opener([&] {
        if (AdoptIdentity(who, reason)) fd = OpenWithoutLinks(path, flags, mode, reason);
    });
    opener.join();
    return fd;
}
