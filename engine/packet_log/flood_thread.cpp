#include "flood_thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine_log.h"

namespace flood_thread {

void Enter(const char* name) {
    pthread_setname_np(pthread_self(), name);
    // On Linux a priority set for a thread id is that thread's alone.
    const auto thread = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, thread);
    if (errno == 0 && setpriority(PRIO_PROCESS, thread, nice - kPriorityBoost) == 0) return;
    EngineLog::Warning("Cannot raise the priority of the %s thread: %s\n", name, strerror(errno));
}

}  // namespace flood_thread
