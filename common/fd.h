#pragma once

#include <unistd.h>

#include <utility>

// Owns one file descriptor and closes it when it goes out of scope.
class fd_t {
  public:
    explicit fd_t(int fd = -1) : fd_(fd) {}
    ~fd_t() {
        if (fd_ >= 0) close(fd_);
    }
    fd_t(const fd_t&) = delete;
    fd_t& operator=(const fd_t&) = delete;
    fd_t(fd_t&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    fd_t& operator=(fd_t&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    // Closes now, so that a failed close (a lost write) is seen.
    bool Close() { return close(std::exchange(fd_, -1)) == 0; }

  private:
    int fd_;
};
