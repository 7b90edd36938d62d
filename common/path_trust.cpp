#include "path_trust.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <utility>

namespace path_trust {

namespace {

QString SystemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The folders of a path from "/" down to the one that holds its last component.
struct walk_t {
    fd_t folder;      // the last folder reached
    QString name;     // the path's last component
    QString missing;  // the first folder on the way that does not exist; empty when all do
};

// Opens the folders of the absolute `path` from "/" down, each without following a link and, with an
// `owner`, each only when it passes OnlyOwnerWrites. A missing folder ends the walk with `missing` set;
// anything else that stops it is false with `reason`.
bool WalkFolders(const QString& path, const uid_t* owner, walk_t& walk, QString& reason) {
    QStringList parts = path.split('/', Qt::SkipEmptyParts);
    if (!path.startsWith('/') || parts.isEmpty()) {
        reason = QStringLiteral("not an absolute path to a file");
        return false;
    }
    walk.name = parts.takeLast();
    QString reached = QStringLiteral("/");
    walk.folder = fd_t(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!walk.folder.IsOpen()) {
        const QString error = SystemError(errno);
        reason = reached + ": " + error;
        return false;
    }
    if (owner && !OnlyOwnerWrites(walk.folder.get(), *owner, reached, reason)) return false;
    for (const QString& part : parts) {
        const QString next = (reached.endsWith('/') ? reached : reached + '/') + part;
        fd_t folder(openat(walk.folder.get(), QFile::encodeName(part).constData(),
                           O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder.IsOpen()) {
            const int error = errno;
            if (error == ENOENT) {
                walk.missing = next;
                return true;
            }
            reason = error == ENOTDIR || error == ELOOP ? next + " is a link or not a folder"
                                                        : next + ": " + SystemError(error);
            return false;
        }
        if (owner && !OnlyOwnerWrites(folder.get(), *owner, next, reason)) return false;
        walk.folder = std::move(folder);
        reached = next;
    }
    return true;
}

// The path's last component in the folder that the walk reached.
int OpenLast(const walk_t& walk, const QString& path, int flags, mode_t mode, QString& reason) {
    if (!walk.missing.isEmpty()) {
        reason = walk.missing + ": " + SystemError(ENOENT);
        return -1;
    }
    const int fd = openat(walk.folder.get(), QFile::encodeName(walk.name).constData(),
                          flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    const int error = errno;
    if (fd < 0) reason = error == ELOOP ? path + " is a link" : path + ": " + SystemError(error);
    return fd;
}

}  // namespace

bool OnlyOwnerWrites(const struct stat& st, uid_t owner, const QString& what, QString& why) {
    if (st.st_uid != owner) {
        why = what + " belongs to user " + QString::number(st.st_uid);
        return false;
    }
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        why = what + " is writable by others";
        return false;
    }
    return true;
}

bool OnlyOwnerWrites(int fd, uid_t owner, const QString& what, QString& why) {
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        const QString error = SystemError(errno);
        why = what + ": " + error;
        return false;
    }
    return OnlyOwnerWrites(st, owner, what, why);
}

int OpenWithoutLinks(const QString& path, int flags, mode_t mode, QString& reason) {
    walk_t walk;
    if (!WalkFolders(path, nullptr, walk, reason)) return -1;
    return OpenLast(walk, path, flags, mode, reason);
}

fd_t OpenWrittenOnlyBy(const QString& path, uid_t owner, QString& reason) {
    walk_t walk;
    if (!WalkFolders(path, &owner, walk, reason)) return fd_t();
    fd_t file(OpenLast(walk, path, O_RDONLY, 0, reason));
    if (!file.IsOpen() || !OnlyOwnerWrites(file.get(), owner, path, reason)) return fd_t();
    return file;
}

bool OnlyOwnerCanPlace(const QString& path, uid_t owner, QString& reason) {
    walk_t walk;
    if (!WalkFolders(path, &owner, walk, reason)) return false;
    if (!walk.missing.isEmpty()) return true;
    struct stat st {};
    if (fstatat(walk.folder.get(), QFile::encodeName(walk.name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        const int error = errno;
        if (error == ENOENT) return true;
        reason = path + ": " + SystemError(error);
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        reason = path + " is a link";
        return false;
    }
    return OnlyOwnerWrites(st, owner, path, reason);
}

}  // namespace path_trust
