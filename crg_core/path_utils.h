#pragma once

#include <string>

#include "zeltrak_status.h"

namespace zorv::crg {

// The last component of an existing regular file's real path.
ZeltrakStatus ExtractNodeNameFromPath(const std::string& path, std::string& name);
// The folder of an existing regular file's real path, without the final '/'.
ZeltrakStatus ExtractFolderFromPath(const std::string& path, std::string& folder);
// The real path with ".CRG" appended, and the entry name under which that file lists it.
ZeltrakStatus ExternalCrgInfo(const std::string& path, std::string& crgPath, std::string& entryName);
// The real path of an item named in an existing folder.
ZeltrakStatus CompletePath(const std::string& folder, const std::string& name, std::string& fullPath);

}  // namespace zorv::crg
