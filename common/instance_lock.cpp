#include "instance_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
constexpr int kOpenAttempts = 3;

bool IsTrusted(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1;
}
}  // namespace

InstanceLock::InstanceLock(std::string path) : path_(std::move(path)) {}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) close(fd_);
}

int InstanceLock::OpenTrusted() {
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        int fd = open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd >= 0 && IsTrusted(fd)) {
            // Another user must never be able to open our lock file for writing and take the lock.
            fchmod(fd, 0600);
            return fd;
        }
        const int openErrno = errno;
        if (fd >= 0) close(fd);
        if (fd < 0 && openErrno != ELOOP) {
            error_ = path_ + ": " + std::strerror(openErrno);
            return -1;
        }
        // A link or a file planted by someone else: put our own file in its place.
        if (unlink(path_.c_str()) != 0 && errno != ENOENT) {
            error_ = path_ + " is not a plain file of ours and cannot be replaced: " + std::strerror(errno);
            return -1;
        }
    }
    error_ = path_ + ": the lock file keeps being replaced";
    return -1;
}

InstanceLock::Result InstanceLock::Acquire() {
    if (fd_ < 0) fd_ = OpenTrusted();
    if (fd_ < 0) return Result::kUnavailable;

    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    lock.l_pid = getpid();
    if (fcntl(fd_, F_SETLK, &lock) == 0) return Result::kAcquired;
    if (errno == EACCES || errno == EAGAIN) return Result::kHeldByAnother;
    error_ = path_ + ": " + std::strerror(errno);
    return Result::kUnavailable;
}
