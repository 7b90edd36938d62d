#pragma once

#include <string>

// Whole-file fcntl write lock that marks the one running instance of a program.
// The lock file lives in a world-writable folder, so it is opened without following
// links and only a regular file owned by us is trusted; a link or a file that is not
// ours is replaced where we may remove it. Whatever is left (a directory, a file that
// we may not replace) is kUnavailable, and a program must not run on without its lock.
class InstanceLock {
public:
    enum class Result { kAcquired, kHeldByAnother, kUnavailable };

    explicit InstanceLock(std::string path);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // kUnavailable: the file could not be opened or locked for another reason; Error() says why,
    // naming the path.
    Result Acquire();
    const std::string& Error() const { return error_; }

private:
    int OpenTrusted();

    std::string path_;
    std::string error_;
    int fd_ = -1;
};
