#include "process_table.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "engine_log.h"

namespace fw {

namespace {

// The kernel keeps at most this many characters of a process name.
constexpr size_t kMaxCommLength = 15;
// "pid (comm) state ..." with a comm of at most 15 characters fits easily.
constexpr size_t kStatReadLimit = 512;

bool IsPid(const char* text) {
    if (!*text) return false;
    for (; *text; ++text) {
        if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
    }
    return true;
}

// Reads the beginning of /proc/<pid>/stat; empty when the process has gone meanwhile.
std::string ReadStat(const char* pid) {
    const std::string path = std::string("/proc/") + pid + "/stat";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char buffer[kStatReadLimit];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// The comm sits between the first '(' and the last ')' (it may itself hold parentheses); the state
// letter follows it. A zombie or dead process is not alive.
bool IsLiveProcessNamed(std::string_view stat, std::string_view name) {
    const size_t open = stat.find('(');
    const size_t close = stat.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return false;
    if (stat.substr(open + 1, close - open - 1) != name) return false;
    if (close + 2 >= stat.size()) return false;
    const char state = stat[close + 2];
    return state != 'Z' && state != 'X' && state != 'x';
}

}  // namespace

bool IsProcessAlive(const char* name) {
    if (!name || !*name || std::strlen(name) > kMaxCommLength) return false;
    const std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
    if (!proc) {
        EngineLog::Error("Can't read the process list: %s\n", std::strerror(errno));
        return false;
    }
    while (const dirent* entry = ::readdir(proc.get())) {
        if (IsPid(entry->d_name) && IsLiveProcessNamed(ReadStat(entry->d_name), name)) return true;
    }
    return false;
}

}  // namespace fw
