#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>

// Reads a whole small regular file without following a link at its name. nullopt, with *error
// saying why, when it is missing, not a regular file, larger than `maxBytes` or unreadable;
// *errorCode gets the errno of a failed open (ENOENT for a missing file), 0 otherwise.
std::optional<std::string> ReadSmallFile(const std::string& path, size_t maxBytes, std::string* error,
                                         int* errorCode = nullptr, mode_t* mode = nullptr);
