#pragma once

#include <string>

#include "fd.h"

// The lock file that the server keeps ready (InstanceLock::KeepReady) and that every console takes: one
// console per computer, whichever user runs it.
inline constexpr const char* kConsoleLockFile = "/run/deskpanel.lock";

// The mark of the one running instance of a program: an exclusive flock on a lock file, held while its
// descriptor is open, so for the life of the process and never beyond it, however the process ends. A
// flock needs no write access, so the programs of every user can take the same file, and it is not lost
// when the process closes another descriptor of that file (as a record lock would be).
class InstanceLock {
  public:
    enum class Result { kAcquired, kHeldByAnother, kUnavailable };

    // Where the lock file lies: what may stand at its path, and what the taker does about it.
    enum class Place {
        // In a folder of our own that no other user may write into (private_folder, made when missing):
        // a plain file of ours, mode 0600, made when missing; anything else at the path is replaced.
        kPrivateFolder,
        // In a folder that every user may write into (/tmp), shared by the programs of every user: a plain
        // file that we can read is locked as it stands, whoever made it, so that the programs of different
        // users see each other's lock (ours is made with mode 0644). A link, a FIFO, a socket, a second
        // name of another file or a file that we cannot read is replaced where we may remove it, and
        // makes the lock kUnavailable where we may not; a folder always does.
        kSharedFolder,
        // A file that root keeps ready (KeepReady) in a folder of root's that nobody else may write into,
        // for the programs of every user: opened read-only, never made or replaced by the taker, and
        // kUnavailable when it is not there or not a plain file of root's.
        kKeptByRoot,
    };

    InstanceLock(std::string path, Place place);

    // kUnavailable: the file could not be opened or locked for another reason; Error() says why, naming
    // the path.
    Result Acquire();
    const std::string& Error() const { return error_; }

    // Makes `path` the file that a kKeptByRoot lock takes: a plain file of the caller's (root's), mode
    // 0644, in a folder of root's that nobody else may write into. A file that is already right is left
    // as it stands, as a program may hold its lock; anything else at the path is replaced. False, with the
    // reason naming the path in `error`.
    static bool KeepReady(const std::string& path, std::string& error);

  private:
    fd_t Open();

    const std::string path_;
    const Place place_;
    std::string error_;
    fd_t file_;
};
