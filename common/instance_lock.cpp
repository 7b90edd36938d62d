#include "instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "private_folder.h"

namespace {

constexpr int kOpenAttempts = 3;
constexpr mode_t kFileMode = 0600;
// Never blocks on a FIFO, never follows a link at the last step.
constexpr int kOpenFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

std::string Reason(const std::string& path) {
    return path + ": " + std::strerror(errno);
}

struct split_path_t {
    std::string folder;
    std::string name;
};

split_path_t Split(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// A lock file that nobody else can ever have opened: made by us with that mode, and not a second name of
// another file.
bool IsOurLockFile(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == geteuid() &&
           (st.st_mode & 07777) == kFileMode;
}

// A folder that is there, ours or root's, in which nobody else may remove or rename what we put.
fd_t OpenGuardedFolder(const std::string& path, std::string& error) {
    fd_t folder(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (!folder.IsOpen() || fstat(folder.get(), &st) != 0) {
        error = Reason(path);
        return fd_t();
    }
    const bool othersMayReplace = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0;
    if ((st.st_uid != geteuid() && st.st_uid != 0) || othersMayReplace) {
        error = path + " is a folder in which other users may replace what we put";
        return fd_t();
    }
    return folder;
}

// Open failures that say what stands at the path (a link, a socket, a file we may not read), not that
// the folder or the process is wrong: what stands there is replaced where we may.
bool BlamesWhatStandsThere(int error) {
    return error == ELOOP || error == ENXIO || error == EACCES || error == EPERM;
}

fd_t OpenOwnFile(int folder, const std::string& name, const std::string& path, std::string& error) {
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        int fd = openat(folder, name.c_str(), kOpenFlags);
        if (fd < 0 && errno == ENOENT) {
            fd = openat(folder, name.c_str(), kOpenFlags | O_CREAT | O_EXCL, kFileMode);
            // Made by another meanwhile: look at it again.
            if (fd < 0 && errno == EEXIST) continue;
            if (fd < 0) {
                error = Reason(path);
                return fd_t();
            }
            fd_t made(fd);
            // Past the umask, which may only have narrowed it.
            if (fchmod(made.get(), kFileMode) != 0) {
                error = Reason(path);
                return fd_t();
            }
            return made;
        }
        if (fd >= 0) {
            fd_t file(fd);
            struct stat st {};
            if (fstat(file.get(), &st) == 0 && IsOurLockFile(st)) return file;
        } else if (!BlamesWhatStandsThere(errno)) {
            error = Reason(path);
            return fd_t();
        }
        if (unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) {
            error = path + " is not a lock file of ours and cannot be replaced: " + std::strerror(errno);
            return fd_t();
        }
    }
    error = path + ": the lock file keeps being replaced";
    return fd_t();
}

}  // namespace

InstanceLock::InstanceLock(std::string path, Place place) : path_(std::move(path)), place_(place) {}

fd_t InstanceLock::Open() {
    const split_path_t split = Split(path_);
    const fd_t folder = place_ == Place::kPrivateFolder ? private_folder::Open(split.folder, error_)
                                                        : OpenGuardedFolder(split.folder, error_);
    if (!folder.IsOpen()) return fd_t();
    return OpenOwnFile(folder.get(), split.name, path_, error_);
}

InstanceLock::Result InstanceLock::Acquire() {
    if (!file_.IsOpen()) file_ = Open();
    if (!file_.IsOpen()) return Result::kUnavailable;
    if (flock(file_.get(), LOCK_EX | LOCK_NB) == 0) return Result::kAcquired;
    if (errno == EWOULDBLOCK) return Result::kHeldByAnother;
    error_ = Reason(path_);
    return Result::kUnavailable;
}
