#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <optional>
#include <string>

// Reads a whole regular file without following a link at its name. nullopt, with *error saying
// why, when it is missing, not a regular file, larger than `maxBytes` or unreadable; *errorCode
// gets the errno of a failed open (ENOENT for a missing file), 0 otherwise. *status gets what
// fstat said of the file read (owner, mode, links), for callers that check them.
std::optional<std::string> ReadSmallFile(const std::string& path, size_t maxBytes, std::string* error,
                                         int* errorCode = nullptr, struct stat* status = nullptr);
