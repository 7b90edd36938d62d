#pragma once

#include <QtGlobal>
#include <optional>

#include "fs_identity.h"

// The user, primary group and groups of the process at the other end of a connected local socket,
// as the kernel recorded them when it connected; none when the system cannot tell.
std::optional<fs_identity_t> PeerIdentity(qintptr descriptor);
