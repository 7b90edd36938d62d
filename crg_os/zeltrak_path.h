#pragma once

// Paths for the integrity library: real paths and their parts, completion of a name against a
// folder, and the two path masks of rule files with their settings. Every text output follows
// the library's size protocol (text_out.h).

#include <cstddef>

#include "zeltrak_status.h"

inline constexpr size_t kZeltrakMaxPath = 4095;

// For an existing regular file: its real path with ".CRG" appended, and the real path's last
// component. When the first output is too small the second is not filled.
ZeltrakStatus ZeltrakBuildExternalCrgInfo(const char* path, char* crgPath, size_t* crgPathLength,
                                          char* entryName, size_t* entryNameLength);
// For an existing regular file: the folder of its real path (without the last '/') and its name.
ZeltrakStatus ZeltrakSplitCompletePath(const char* path, char* folder, size_t* folderLength, char* name,
                                       size_t* nameLength);
// The real path of an existing item named in an existing folder; names with wildcards are refused.
ZeltrakStatus ZeltrakCompletePath(const char* folder, const char* crgNameMask, char* fullPath,
                                  size_t* fullLen);
// "*1rest" becomes the transport folder followed by "rest", "*5rest" the product path followed by it.
ZeltrakStatus ZeltrakExpandOsPathSubstitution(const char* pathMask, char* path, size_t* pathLen);
// Set (or, with a null or empty path, clear) the two folders that the masks stand for. Not
// locked: set them before checks start.
ZeltrakStatus ZeltrakSetTransportFolder(const char* path);
ZeltrakStatus ZeltrakSetProductPath(const char* path);
