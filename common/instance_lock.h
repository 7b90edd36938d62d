#pragma once

#include <string>

// Whole-file fcntl write lock that marks the one running instance of a daemon.
// The lock file lives in a world-writable folder, so it is opened without following
// links and only a regular file owned by us is trusted; anything else is replaced.
class InstanceLock {
public:
    enum class Result { kAcquired, kHeldByAnother, kUnavailable };

    explicit InstanceLock(std::string path);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // kUnavailable: the file could not be opened or locked for another reason; Error() says why.
    Result Acquire();
    const std::string& Error() const { return error_; }

private:
    int OpenTrusted();

    std::string path_;
    std::string error_;
    int fd_ = -1;
};
