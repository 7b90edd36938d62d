#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <QString>

#include "fd.h"

// Who can have written a file, judged from the file system itself: the console's trust in the file that
// names the server's socket, the server's in the central settings file that it imports as root, and the
// walk without links by which the server opens a file that a user named.
namespace path_trust {

// Whether what `st` describes belongs to `owner` and neither its group nor others may write it (the group
// bits also show what a POSIX ACL lets other users write). Otherwise false, with `why` naming `what`.
bool OnlyOwnerWrites(const struct stat& st, uid_t owner, const QString& what, QString& why);
// The same for what the open descriptor `fd` names.
bool OnlyOwnerWrites(int fd, uid_t owner, const QString& what, QString& why);

// Opens the absolute `path` one component at a time from "/", following no link: a folder on the way that
// is a link or no folder is refused, and the last component is opened with `flags` | O_NOFOLLOW |
// O_NONBLOCK | O_CLOEXEC (a FIFO cannot hold the caller) and `mode`. -1, with `reason`, when not opened.
int OpenWithoutLinks(const QString& path, int flags, mode_t mode, QString& reason);

// Opens the absolute `path` for reading, by the same walk, only when no user but `owner` can have written
// it: the file and every folder from "/" down pass OnlyOwnerWrites. Not opened: `reason` says why.
fd_t OpenWrittenOnlyBy(const QString& path, uid_t owner, QString& reason);

// Whether a file at the absolute `path` could only be put there or written by `owner`: what exists of the
// path passes as for OpenWrittenOnlyBy (no link, owner's, written by nobody else), and a missing part is
// one that only `owner` can make, in a folder that passed. Otherwise false with `reason`.
bool OnlyOwnerCanPlace(const QString& path, uid_t owner, QString& reason);

}  // namespace path_trust
