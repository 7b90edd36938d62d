#pragma once

#include <string>

#include "fd.h"

// The mark of the one running instance of a program: an exclusive flock on a lock file of the program's own
// user, held while its descriptor is open, so for the life of the process and never beyond it, however the
// process ends. A flock or a record lock needs no more than a read-only descriptor, so the file is one that
// no other user can open (mode 0600, in a folder where nobody else may put anything in its place): then no
// process of another user can hold a lock that refuses ours. A flock is not lost when the process closes
// another descriptor of that file (as a record lock would be).
class InstanceLock {
  public:
    enum class Result { kAcquired, kHeldByAnother, kUnavailable };

    // The folder that holds the lock file.
    enum class Place {
        // A folder of our own that no other user may write into (private_folder), made when missing.
        kPrivateFolder,
        // A folder that is there already, ours or root's, in which no other user may remove or replace what
        // we put: one that nobody but its owner may write into, or a sticky one such as /tmp. Others may put
        // things at the path in a sticky folder: what we may not remove there makes the lock kUnavailable,
        // and is never taken.
        kGuardedFolder,
    };

    // The lock file at `path`: a plain file of ours, mode 0600, with no other name, is used as it stands,
    // one is made where there is nothing, and anything else (a link, a FIFO, a folder, a file of another
    // user or with another mode, which someone else may have opened) is replaced where we may remove it.
    InstanceLock(std::string path, Place place);

    // kUnavailable: the file could not be opened or locked for another reason; Error() says why, naming
    // the path or its folder.
    Result Acquire();
    const std::string& Path() const { return path_; }
    const std::string& Error() const { return error_; }

  private:
    fd_t Open();

    std::string path_;
    Place place_;
    std::string error_;
    fd_t file_;
};
