/*
 * Treats the existence of a marker file as a pending request. Take removes the marker before the
 * work starts, and Restore recreates it after a failure. Restore reports whether a newer request
 * had already recreated it.
 */
#include "marker_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine_log.h"

namespace marker_file {

bool Exists(const std::string& path) {
    struct stat status {};
    // lstat does not follow a symbolic link, so a link at the path counts as a marker too.
    return lstat(path.c_str(), &status) == 0;
}

bool Take(const std::string& path) {
    if (unlink(path.c_str()) == 0) return true;
    // A missing marker means another taker won or it vanished, which is not an error.
    if (errno != ENOENT) EngineLog::Error("Cannot take the request %s: %s\n", path.c_str(), strerror(errno));
    return false;
}

bool Restore(const std::string& path) {
    // O_EXCL creates only an absent file, and O_NOFOLLOW refuses to create through a link at the
    // path.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        close(fd);
        // Creating the marker ourselves means no newer request was there.
        return false;
    }
    if (errno == EEXIST) return true;
    EngineLog::Error("Cannot keep the request %s pending: %s\n", path.c_str(), strerror(errno));
    return false;
}

}  // namespace marker_file
