#pragma once

// The integrity library's only road to file contents. Every failure is a status; nothing is
// logged and a read file is never modified.

#include <cstddef>
#include <cstdint>

#include "zeltrak_status.h"

// Receives file contents; a non-zero result stops the reading and is returned.
using ZeltrakProcessor = ZeltrakStatus (*)(void* context, const uint8_t* data, size_t length);

// Files up to this size reach the processor in one call; larger ones in chunks.
inline constexpr uint64_t kZeltrakWholeFileLimit = 0xFFFFF;
inline constexpr size_t kZeltrakChunkSize = 65536;
inline constexpr uint64_t kZeltrakWholeAtOnceLimit = 0xFFFFFFFF;
inline constexpr size_t kZeltrakWriteLimit = 0x100000;

// Reads a regular file into the processor: whole when small, else in kZeltrakChunkSize chunks.
// A file that shrinks while read gives kZeltrakFileReadError, one that grows kZeltrakOSCallError.
ZeltrakStatus ZeltrakProcessFile(const char* path, void* context, ZeltrakProcessor processor);
// Reads a regular file of up to kZeltrakWholeAtOnceLimit bytes into the processor in one call (an
// empty file gives one call with a null pointer and length 0). option is not used.
ZeltrakStatus ZeltrakProcessFileWholeAtOnce(const char* path, const char* option, void* context,
                                            ZeltrakProcessor processor);
// Replaces a file with up to kZeltrakWriteLimit bytes through a new file in the same folder and a
// rename, so that a reader sees either the old or the new contents and a link at the path is
// replaced, never followed. The new file's mode is 0666 less the umask. option is not used.
ZeltrakStatus ZeltrakWriteFileWholeAtOnce(const char* path, const char* option, const void* data,
                                          size_t size);
// True when nothing at all (not even a dangling link) exists at the path.
bool ZeltrakPathAbsent(const char* path);
// Files carry no version here: the text is always empty.
ZeltrakStatus ZeltrakFileVersion(const char* file, char* version, size_t* versionLen);
// Every rule applies on this system.
ZeltrakStatus ZeltrakOSFilter(const char* osVersionFilter, const char* osCapacityFilter);
