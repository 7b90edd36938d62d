#include "peer_identity.h"

#include <sys/socket.h>

#include <cerrno>

#include "server_log.h"

namespace {

// The peer's supplementary groups; empty when the kernel does not report them, which only ever
// narrows what the peer may reach through us.
std::vector<gid_t> PeerGroups(int fd) {
    std::vector<gid_t> groups(16);
    for (int attempt = 0; attempt < 3; ++attempt) {
        socklen_t size = socklen_t(groups.size() * sizeof(gid_t));
        if (getsockopt(fd, SOL_SOCKET, SO_PEERGROUPS, groups.data(), &size) == 0) {
            groups.resize(size / sizeof(gid_t));
            return groups;
        }
        if (errno != ERANGE) break;
        groups.resize(size / sizeof(gid_t));
    }
    qCWarning(lcServerNet) << "The groups of the peer are unknown";
    return {};
}

}  // namespace

std::optional<fs_identity_t> PeerIdentity(qintptr descriptor) {
    const int fd = int(descriptor);
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return std::nullopt;
    return fs_identity_t{credentials.uid, credentials.gid, PeerGroups(fd)};
}
