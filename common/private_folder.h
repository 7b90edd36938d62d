#pragma once

#include <string>

// A folder where no one but this program's user can create, rename or remove anything, so that the files
// kept there need no defence against names planted by others. It must lie in a folder that only root may
// write to (/run), which is what keeps others from replacing the folder itself.
class PrivateFolder {
  public:
    // True when `path` is such a folder now: made with mode 0700 when missing, or, when it exists, a real
    // folder (not a link) owned by us that neither group nor others may write to. False with *error naming
    // the path and the reason; nothing is changed then.
    static bool Ensure(const std::string& path, std::string* error);
};
