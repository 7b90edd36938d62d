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
constexpr mode_t kPrivateFileMode = 0600;
constexpr mode_t kSharedFileMode = 0644;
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

// A plain file, not a second name of another one: a hard link to someone's file is never locked or kept.
bool IsPlainFile(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_nlink == 1;
}

// A folder of root's that nobody else may write into: whatever stands in it, root put there.
fd_t OpenRootFolder(const std::string& path, std::string& error) {
    fd_t folder(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!folder.IsOpen() || fstat(folder.get(), &st) != 0) {
        error = Reason(path);
        return fd_t();
    }
    if (st.st_uid != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        error = path + " is not a folder that only root may write into";
        return fd_t();
    }
    return folder;
}

// Open failures that say what stands at the path (a link, a socket, a file we may not read), not that
// the folder or the process is wrong: what stands there is replaced where we may.
bool BlamesWhatStandsThere(int error) {
    return error == ELOOP || error == ENXIO || error == EACCES || error == EPERM;
}

// The lock file `name` in `folder`, made with `mode` when missing. A plain file (of ours only, unless
// `anyOwner`) is used as it stands, one of ours with `mode` given back; anything else is replaced where
// we may remove it.
fd_t OpenOwnFile(int folder, const std::string& name, const std::string& path, mode_t mode, bool anyOwner,
                 std::string& error) {
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        int fd = openat(folder, name.c_str(), kOpenFlags);
        if (fd < 0 && errno == ENOENT) {
            fd = openat(folder, name.c_str(), kOpenFlags | O_CREAT | O_EXCL, mode);
            // Made by another meanwhile: look at it again.
            if (fd < 0 && errno == EEXIST) continue;
            if (fd < 0) {
                error = Reason(path);
                return fd_t();
            }
            fd_t made(fd);
            // Past the umask.
            if (fchmod(made.get(), mode) != 0) {
                error = Reason(path);
                return fd_t();
            }
            return made;
        }
        if (fd >= 0) {
            fd_t file(fd);
            struct stat st {};
            if (fstat(file.get(), &st) == 0 && IsPlainFile(st) && (anyOwner || st.st_uid == geteuid())) {
                if (st.st_uid == geteuid() && (st.st_mode & 07777) != mode) fchmod(file.get(), mode);
                return file;
            }
        } else if (!BlamesWhatStandsThere(errno)) {
            error = Reason(path);
            return fd_t();
        }
        if (unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) {
            error =
                path + " is not a plain file that we may use and cannot be replaced: " + std::strerror(errno);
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
    switch (place_) {
        case Place::kPrivateFolder: {
            const fd_t folder = private_folder::Open(split.folder, error_);
            if (!folder.IsOpen()) return fd_t();
            return OpenOwnFile(folder.get(), split.name, path_, kPrivateFileMode, false, error_);
        }
        case Place::kSharedFolder: {
            const fd_t folder(open(split.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (!folder.IsOpen()) {
                error_ = Reason(split.folder);
                return fd_t();
            }
            return OpenOwnFile(folder.get(), split.name, path_, kSharedFileMode, true, error_);
        }
        case Place::kKeptByRoot: {
            const fd_t folder = OpenRootFolder(split.folder, error_);
            if (!folder.IsOpen()) return fd_t();
            fd_t file(openat(folder.get(), split.name.c_str(), kOpenFlags));
            struct stat st {};
            if (!file.IsOpen() || fstat(file.get(), &st) != 0) {
                error_ = Reason(path_);
                return fd_t();
            }
            if (!IsPlainFile(st) || st.st_uid != 0) {
                error_ = path_ + " is not a plain file of root's";
                return fd_t();
            }
            return file;
        }
    }
    return fd_t();
}

InstanceLock::Result InstanceLock::Acquire() {
    if (!file_.IsOpen()) file_ = Open();
    if (!file_.IsOpen()) return Result::kUnavailable;
    if (flock(file_.get(), LOCK_EX | LOCK_NB) == 0) return Result::kAcquired;
    if (errno == EWOULDBLOCK) return Result::kHeldByAnother;
    error_ = Reason(path_);
    return Result::kUnavailable;
}

bool InstanceLock::KeepReady(const std::string& path, std::string& error) {
    const split_path_t split = Split(path);
    const fd_t folder = OpenRootFolder(split.folder, error);
    if (!folder.IsOpen()) return false;
    return OpenOwnFile(folder.get(), split.name, path, kSharedFileMode, false, error).IsOpen();
}
