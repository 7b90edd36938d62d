#include "open_as_user.h"

#include <grp.h>
#include <sys/fsuid.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "path_trust.h"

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

}  // namespace

int OpenAsUser(const fs_identity_t& who, const QString& path, int flags, mode_t mode, QString& reason) {
    if (IsProcessIdentity(who)) return path_trust::OpenWithoutLinks(path, flags, mode, reason);
    int fd = -1;
    std::thread opener([&] {
        if (AdoptIdentity(who, reason)) fd = path_trust::OpenWithoutLinks(path, flags, mode, reason);
    });
    opener.join();
    return fd;
}
