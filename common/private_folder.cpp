#include "private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "fd.h"

bool PrivateFolder::Ensure(const std::string& path, std::string* error) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        *error = "cannot make " + path + ": " + strerror(errno);
        return false;
    }
    // What stands at the name now, not what a link there would lead to; a FIFO there is refused unopened.
    const fd_t folder(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!folder.IsOpen()) {
        *error = path + " is not a folder (" + strerror(errno) + ")";
        return false;
    }
    struct stat status {};
    if (fstat(folder.get(), &status) != 0) {
        *error = "cannot inspect " + path + ": " + strerror(errno);
        return false;
    }
    if (status.st_uid != geteuid() || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        *error = path + " is not a folder of our own that no one else may write to";
        return false;
    }
    return true;
}
