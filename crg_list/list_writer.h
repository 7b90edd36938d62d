#pragma once

#include <string>
#include <vector>

#include "crg_system_types.h"
#include "zeltrak_status.h"

namespace zorv::crg {

// Writes a checksum list naming each file by the base name of its real path, then the list's own
// checksum file (the list's path with ".CRG" appended) holding the list's entry. Both files are
// replaced whole; on failure `error` says which file and why, and the old files may remain.
ZeltrakStatus WriteChecksumList(const std::string& listPath, const std::vector<std::string>& files,
                                CrgSystemTypes alg, std::string& error);

}  // namespace zorv::crg
