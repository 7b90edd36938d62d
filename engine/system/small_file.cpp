#include "small_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Up to maxBytes + 1 bytes, so that a file that grew after fstat is still caught as too large;
// the buffer starts at the size fstat gave, so a generous limit costs nothing.
bool ReadAll(int fd, size_t expected, size_t maxBytes, std::string& text, std::string& reason) {
    text.assign(std::min(expected, maxBytes) + 1, '\0');
    size_t filled = 0;
    for (;;) {
        if (filled == text.size()) {
            if (filled > maxBytes) break;
            text.resize(std::min(2 * filled, maxBytes + 1));
        }
        const ssize_t got = read(fd, &text[filled], text.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            reason = strerror(errno);
            return false;
        }
        if (got == 0) break;
        filled += static_cast<size_t>(got);
    }
    if (filled > maxBytes) {
        reason = "larger than " + std::to_string(maxBytes) + " bytes";
        return false;
    }
    text.resize(filled);
    return true;
}

}  // namespace

std::optional<std::string> ReadSmallFile(const std::string& path, size_t maxBytes, std::string* error,
                                         int* errorCode, struct stat* status) {
    if (errorCode) *errorCode = 0;
    // O_NONBLOCK: a FIFO planted at the name must not hang us before fstat rejects it.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errorCode) *errorCode = errno;
        *error = "cannot open " + path + ": " + strerror(errno);
        return std::nullopt;
    }
    std::string reason;
    std::string text;
    struct stat file {};
    if (fstat(fd, &file) != 0) {
        reason = strerror(errno);
    } else if (!S_ISREG(file.st_mode)) {
        reason = "not a regular file";
    } else if (ReadAll(fd, static_cast<size_t>(file.st_size), maxBytes, text, reason) && status) {
        *status = file;
    }
    close(fd);
    if (!reason.empty()) {
        *error = "cannot read " + path + ": " + reason;
        return std::nullopt;
    }
    return text;
}
