#include "private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace private_folder {

namespace {
constexpr int kAttempts = 3;
}  // namespace

fd_t Open(const std::string& path, std::string& error) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (mkdir(path.c_str(), kMode) != 0 && errno != EEXIST) {
            error = path + ": " + std::strerror(errno);
            return fd_t();
        }
        fd_t folder(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder.IsOpen()) {
            if (errno != ELOOP && errno != ENOTDIR) {
                error = path + ": " + std::strerror(errno);
                return fd_t();
            }
            if (unlink(path.c_str()) != 0 && errno != ENOENT) {
                error = path + " is not a folder and cannot be replaced: " + std::strerror(errno);
                return fd_t();
            }
            continue;
        }
        struct stat st {};
        if (fstat(folder.get(), &st) != 0) {
            error = path + ": " + std::strerror(errno);
            return fd_t();
        }
        if (st.st_uid != geteuid()) {
            error = path + " belongs to user " + std::to_string(st.st_uid);
            return fd_t();
        }
        if ((st.st_mode & 07777) != kMode && fchmod(folder.get(), kMode) != 0) {
            error = path + ": " + std::strerror(errno);
            return fd_t();
        }
        return folder;
    }
    error = path + ": the folder keeps being replaced";
    return fd_t();
}

}  // namespace private_folder
