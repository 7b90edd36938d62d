#pragma once

#include <sys/types.h>

#include <string>

#include "fd.h"

// A folder that only this process's user may write into, for a root daemon's files that no local user may
// plant anything in place of (its single-instance lock, the copies of what it loads): /run/ve_zorid.
namespace private_folder {

// The mode that the folder is kept at.
inline constexpr mode_t kMode = 0700;

// Opens the folder at `path`, made when missing; no link is followed. A link or anything but a folder at
// the path is replaced (only whoever may write the parent folder can have put it there), and a folder of
// ours gets the mode kMode back through the descriptor. A folder of another user is not taken: no
// descriptor, and `error` names the path and the reason.
fd_t Open(const std::string& path, std::string& error);

}  // namespace private_folder
