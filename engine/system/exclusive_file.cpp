/*
 * Creates a file exclusively at a fixed path after removing whatever was there, writes it in full,
 * and offers an all-or-nothing replace through a temporary sibling. The constructor does the only
 * open of the name. Write, Rewind and Fd then work on that descriptor, and error_ keeps the reason
 * for the last failure.
 */
#include "exclusive_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
// Someone may plant a new file between our unlink and our exclusive create; a few rounds
// outlast a race, a persistent planter gets a failure, never our data in their file.
constexpr int kCreateAttempts = 3;
}  // namespace

exclusive_file_t::exclusive_file_t(std::string path, mode_t mode) : path_(std::move(path)) {
    // Each round removes the name and creates it with O_EXCL. EEXIST means something re-created
    // the name in between and leads to another round; any other error ends at once.
    for (int attempt = 0; attempt < kCreateAttempts && fd_ < 0; ++attempt) {
        if (unlink(path_.c_str()) != 0 && errno != ENOENT) {
            error_ = "cannot remove " + path_ + ": " + strerror(errno);
            return;
        }
        fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd_ < 0 && errno != EEXIST) {
            error_ = "cannot create " + path_ + ": " + strerror(errno);
            return;
        }
    }
    if (fd_ < 0) {
        error_ = "cannot create " + path_ + ": something keeps re-creating it";
        return;
    }
    // The create mode passed through the umask; set exactly what was asked for.
    if (fchmod(fd_, mode) != 0) {
        error_ = "cannot set the mode of " + path_ + ": " + strerror(errno);
        // On failure the descriptor is closed so that IsOpen() reports false; the file itself
        // stays at the name.
        close(fd_);
        fd_ = -1;
    }
}

exclusive_file_t::~exclusive_file_t() {
    if (fd_ >= 0) close(fd_);
}

bool exclusive_file_t::Write(std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = write(fd_, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            error_ = "cannot write " + path_ + ": " + strerror(errno);
            return false;
        }
        // write may take only part of the text; the rest goes out on the next round.
        text.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

bool exclusive_file_t::Rewind() {
    if (lseek(fd_, 0, SEEK_SET) == 0) return true;
    error_ = "cannot rewind " + path_ + ": " + strerror(errno);
    return false;
}

bool exclusive_file_t::Replace(const std::string& path, const std::vector<std::string_view>& pieces,
                               mode_t mode, std::string* error) {
    const std::string temporary = path + ".tmp";
    {
        // Scoped so that the file is closed before the rename.
        exclusive_file_t file(temporary, mode);
        bool written = file.IsOpen();
        // After the first failure, no further piece is written.
        for (std::string_view piece : pieces) written = written && file.Write(piece);
        if (!written) {
            *error = file.Error();
            unlink(temporary.c_str());
            return false;
        }
    }
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        *error = "cannot rename " + temporary + " to " + path + ": " + strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}
