#pragma once

#include <string>
#include <utility>
#include <vector>

namespace fw {

// A file to verify and the checksum list to verify it against.
using IntegrityPair = std::pair<std::string, std::string>;

// The installed files in the order the start-up gate checks them: the list against its own
// checksum file first, then each program and the SQLite library against the list.
std::vector<IntegrityPair> get_files_for_integrity_with_check_file();

// 0 when every file passes, else the integrity library's status for the first failing file
// (logged with its text); the files after it are not checked. A file that is neither installed
// nor named in its list is a deliverable this installation does not have: skipped, and logged.
int IntegrityCheck();
int IntegrityCheck(const std::vector<IntegrityPair>& pairs);

}  // namespace fw
