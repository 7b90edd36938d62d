/*
 * Reads and writes the alert reader's saved position as one text line holding the inode and the
 * offset. Reading falls back to the start of the alert file on any problem. Writing replaces the
 * state file whole, with owner-only permissions.
 */
#include "alert_position.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>

#include "engine_log.h"
#include "exclusive_file.h"
#include "small_file.h"

namespace {
constexpr size_t kMaxStateBytes = 64;
constexpr mode_t kStateMode = 0600;
}  // namespace

AlertPosition AlertPosition::Load(const std::string& path) {
    std::string error;
    int errorCode = 0;
    const auto text = ReadSmallFile(path, kMaxStateBytes, &error, &errorCode);
    if (!text) {
        // A missing state file is the normal first run, so only other read failures are logged.
        if (errorCode != ENOENT)
            EngineLog::Warning("Alert position: %s, reading alerts from the start\n", error.c_str());
        return {};
    }
    uintmax_t inode = 0;
    intmax_t offset = 0;
    char end = 0;
    // The %c must catch the newline right after the offset. "12 34" (two fields), "12 34x\n" (end
    // is 'x') and a negative offset all fall back to the start.
    if (sscanf(text->c_str(), "%ju %jd%c", &inode, &offset, &end) != 3 || end != '\n' || offset < 0) {
        EngineLog::Warning("Alert position: %s is malformed, reading alerts from the start\n", path.c_str());
        return {};
    }
    AlertPosition position;
    position.inode = static_cast<ino_t>(inode);
    position.offset = static_cast<off_t>(offset);
    return position;
}

bool AlertPosition::Save(const std::string& path) const {
    const std::string text = std::to_string(static_cast<uintmax_t>(inode)) + " " +
                             std::to_string(static_cast<intmax_t>(offset)) + "\n";
    std::string error;
    if (exclusive_file_t::Replace(path, text, kStateMode, &error)) return true;
    EngineLog::Error("Alert position: %s\n", error.c_str());
    return false;
}
