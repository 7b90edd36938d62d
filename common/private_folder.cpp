/*
 * Makes, opens and empties folders owned by this process's effective user, going through
 * descriptors so that a link planted at a path is never followed. Open repeats a round of mkdir,
 * an open that refuses links and non-folders, and an unlink of whatever was refused; the folder it
 * then opens must belong to the effective user, and it gets its mode reset through the descriptor.
 * Empty reads each folder's names, then removes the entries relative to the open folder, emptying
 * each subfolder first down to a bounded depth.
 */
#include "private_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace private_folder {

namespace {

// Each unlink of a refused entry starts another mkdir; the bound ends the loop if something keeps
// putting a non-folder back at the path.
constexpr int kAttempts = 3;
// Deeper than anything a program of ours makes; the bound keeps the recursion's stack small.
constexpr int kMaxDepth = 8;

// Reads errno when called, so it must come right after the failing call, before anything else can
// change errno.
std::string Reason(const std::string& path) {
    return path + ": " + std::strerror(errno);
}

// The names in the open folder, read through a descriptor of its own so that `folder` stays as it is.
bool Names(int folder, std::vector<std::string>& names, std::string& error, const std::string& path) {
    const int copy = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = copy < 0 ? nullptr : fdopendir(copy);
    if (!listing) {
        error = Reason(path);
        // fdopendir failed, so `copy` is still this function's to close; on success closedir
        // closes it.
        if (copy >= 0) close(copy);
        return false;
    }
    // readdir returns null both at the end and on an error; clearing errno first is what tells
    // them apart.
    errno = 0;
    while (const dirent* entry = readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    const bool read = errno == 0;
    if (!read) error = Reason(path);
    closedir(listing);
    return read;
}

bool EmptyAt(int folder, const std::string& path, int depth, std::string& error) {
    std::vector<std::string> names;
    if (!Names(folder, names, error, path)) return false;
    for (const std::string& name : names) {
        const std::string inner = path + '/' + name;
        struct stat st {};
        // AT_SYMLINK_NOFOLLOW describes a link as itself, so a link to a folder is not S_ISDIR and
        // is unlinked, never entered.
        if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            error = Reason(inner);
            return false;
        }
        if (S_ISDIR(st.st_mode)) {
            // Empty calls with depth 0; a subfolder found at depth 8 is refused, so at most eight
            // levels below `folder` are entered.
            if (depth == kMaxDepth) {
                error = inner + ": folders too deep to remove";
                return false;
            }
            // O_NOFOLLOW refuses the open if the entry became a link between fstatat and openat.
            const fd_t inside(openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!inside.IsOpen()) {
                error = Reason(inner);
                return false;
            }
            if (!EmptyAt(inside.get(), inner, depth + 1, error)) return false;
        }
        // A subfolder is empty by now, so AT_REMOVEDIR can remove it; other entries take a plain
        // unlink.
        if (unlinkat(folder, name.c_str(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) != 0) {
            error = Reason(inner);
            return false;
        }
    }
    return true;
}

}  // namespace

fd_t Open(const std::string& path, std::string& error, mode_t mode) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // EEXIST passes: whatever already stands at the path is judged by the open below.
        if (mkdir(path.c_str(), mode) != 0 && errno != EEXIST) {
            error = Reason(path);
            return fd_t();
        }
        // A link at the path fails here with ELOOP (O_NOFOLLOW), a non-folder with ENOTDIR
        // (O_DIRECTORY); only these two lead to the unlink.
        fd_t folder(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder.IsOpen()) {
            if (errno != ELOOP && errno != ENOTDIR) {
                error = Reason(path);
                return fd_t();
            }
            // ENOENT means the entry vanished meanwhile, which is as good as removed; the next
            // round makes the folder again.
            if (unlink(path.c_str()) != 0 && errno != ENOENT) {
                error = path + " is not a folder and cannot be replaced: " + std::strerror(errno);
                return fd_t();
            }
            continue;
        }
        struct stat st {};
        if (fstat(folder.get(), &st) != 0) {
            error = Reason(path);
            return fd_t();
        }
        if (st.st_uid != geteuid()) {
            error = path + " belongs to user " + std::to_string(st.st_uid);
            return fd_t();
        }
        // 07777 drops the file-type bits so only permission and special bits are compared; fchmod
        // acts on the folder opened, not on whatever the path names now.
        if ((st.st_mode & 07777) != mode && fchmod(folder.get(), mode) != 0) {
            error = Reason(path);
            return fd_t();
        }
        return folder;
    }
    // Reached only when every round ended in an unlink of something that was not a folder.
    error = path + ": the folder keeps being replaced";
    return fd_t();
}

bool Empty(int folder, const std::string& path, std::string& error) {
    return EmptyAt(folder, path, 0, error);
}

}  // namespace private_folder
