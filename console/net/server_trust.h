#pragma once

#include <sys/types.h>
#include <QString>
#include <QtGlobal>
#include <optional>

// What the console checks before it sends a password anywhere: that only the server's own user can
// have named the socket, and that this user is at the other end of the connection.
namespace server_trust {

// The first line of the socket-path file. Read only when the file and its folder belong to `ownerUid`,
// are writable by nobody else and neither is a link; otherwise false with the reason in `error`.
bool ReadSocketName(const QString& pathFile, uid_t ownerUid, QString& name, QString& error);

// The user of the process at the other end of a connected local socket, as the kernel recorded it.
std::optional<uid_t> PeerUid(qintptr descriptor);

}  // namespace server_trust
