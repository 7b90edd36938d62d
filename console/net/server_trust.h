#pragma once

#include <sys/types.h>
#include <QString>
#include <QtGlobal>
#include <optional>

#include "fd.h"

// What the console checks before it sends a password anywhere, or takes a sign from the server: that only
// the server's own user can have put it there, and that this user is at the other end of the connection.
namespace server_trust {

// The folder `path`, opened without following a link, when it belongs to `ownerUid` and nobody else may
// write it, so that nothing in it can be another user's doing; otherwise none, with the reason in `error`.
fd_t OpenOwnersFolder(const QString& path, uid_t ownerUid, QString& error);

// The first line of the socket-path file. Read only when the file and its folder belong to `ownerUid`,
// are writable by nobody else and neither is a link; otherwise false with the reason in `error`.
bool ReadSocketName(const QString& pathFile, uid_t ownerUid, QString& name, QString& error);

// The user of the process at the other end of a connected local socket, as the kernel recorded it.
std::optional<uid_t> PeerUid(qintptr descriptor);

}  // namespace server_trust
