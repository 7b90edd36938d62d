#pragma once

#include <sys/types.h>

#include <optional>
#include <vector>

// The file-system identity of a local user: what the kernel checks a file's permissions against when
// that user opens it.
struct fs_identity_t {
    uid_t uid = uid_t(-1);
    gid_t gid = gid_t(-1);
    std::vector<gid_t> groups;  // supplementary groups
};

// The uid of `who`; uid_t(-1), which no user has, when nobody could tell who it is (a peer that the kernel
// did not name): all such peers count as one local user.
inline uid_t UidOf(const std::optional<fs_identity_t>& who) {
    return who ? who->uid : uid_t(-1);
}
