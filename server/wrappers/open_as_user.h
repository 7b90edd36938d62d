#pragma once

#include <sys/types.h>
#include <QString>

#include "fs_identity.h"

// Opens the absolute `path` with the permissions of `who` rather than the server's: on a short-lived
// thread of its own that takes the user's fsuid, fsgid and groups (credentials of one thread only),
// so the rest of the process keeps its own. No component of the path may be a symbolic link, and
// the last one is opened non-blocking, so a FIFO cannot hold the server. A file created here belongs
// to `who`. The descriptor, or -1 with `reason` set.
int OpenAsUser(const fs_identity_t& who, const QString& path, int flags, mode_t mode, QString& reason);
