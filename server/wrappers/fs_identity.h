#pragma once

#include <sys/types.h>

#include <vector>

// The file-system identity of a local user: what the kernel checks a file's permissions against when
// that user opens it.
struct fs_identity_t {
    uid_t uid = uid_t(-1);
    gid_t gid = gid_t(-1);
    std::vector<gid_t> groups;  // supplementary groups
};
