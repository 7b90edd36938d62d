#pragma once

namespace fw {

// True when a process whose name (its /proc comm, at most 15 characters) is exactly `name` runs
// and is not a zombie. A longer name can never match and gives false.
bool IsProcessAlive(const char* name);

}  // namespace fw
