#pragma once

#include <sys/types.h>

#include <string>

#include "fd.h"

// A folder that only this process's user may write into, for a root daemon's files that no local user may
// plant anything in place of: its single-instance lock, the copies of what it loads (/run/ve_zorid), the
// server's socket (kept where every user may reach it).
namespace private_folder {

// The mode that the daemons' own folder is kept at.
inline constexpr mode_t kMode = 0700;

// Opens the folder at `path`, made when missing; no link is followed. A link or anything but a folder at
// the path is replaced (only whoever may write the parent folder can have put it there), and a folder of
// ours gets `mode` back through the descriptor. A folder of another user is not taken: no descriptor, and
// `error` names the path and the reason.
fd_t Open(const std::string& path, std::string& error, mode_t mode = kMode);

// Removes everything inside the open `folder`, whose path is `path`: a folder inside with all it holds, a
// link and not what it names. Only for a folder that Open gave, which nobody else can write. False, with
// the reason in `error`, at the first entry that cannot go.
bool Empty(int folder, const std::string& path, std::string& error);

}  // namespace private_folder
