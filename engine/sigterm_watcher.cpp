/*
 * Turns SIGTERM into an orderly exit. The handler writes the signal number as one byte into a
 * close-on-exec pipe. A detached thread blocked on the read end logs, records the stop in the
 * audit journal and calls ExitNow. ExitNow runs a copy of the registered hooks, flushes stdio and
 * calls _exit. A signal is seen only after Start has succeeded.
 */
#include "sigterm_watcher.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "engine_log.h"
#include "event_type.h"
#include "register_audit_event.h"

namespace {

int gWakePipe[2] = {-1, -1};

std::mutex& HooksMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<std::function<void()>>& Hooks() {
    static std::vector<std::function<void()>> hooks;
    return hooks;
}

extern "C" void signalHandler(int signum) {
    // errno is saved and restored so the interrupted thread sees it unchanged; write is
    // async-signal-safe, unlike the work left to the thread.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signum);
    [[maybe_unused]] ssize_t written = write(gWakePipe[1], &byte, 1);
    errno = savedErrno;
}

void WaitAndExit() {
    unsigned char signum = 0;
    while (read(gWakePipe[0], &signum, 1) != 1) {
        // A read error other than EINTR ends the watcher thread without ending the process.
        if (errno != EINTR) return;
    }
    EngineLog::Info("Handle SIGTERM signal\n");
    RegisterAuditEvent::RegEvent(kEventServiceStopped, kSystemName, kEngineArgument);
    // The signal number becomes the exit status: 15 for SIGTERM.
    SigtermWatcher::ExitNow(signum);
}

}  // namespace

bool SigtermWatcher::Start() {
    if (pipe2(gWakePipe, O_CLOEXEC) != 0) {
        EngineLog::Error("pipe2: %s\n", strerror(errno));
        return false;
    }
    struct sigaction action {};
    action.sa_handler = signalHandler;
    sigemptyset(&action.sa_mask);
    // Restart interrupted calls: the other threads should not see a SIGTERM as an error.
    action.sa_flags = SA_RESTART;
    if (sigaction(SIGTERM, &action, nullptr) != 0) {
        EngineLog::Error("sigaction: %s\n", strerror(errno));
        return false;
    }
    std::thread(WaitAndExit).detach();
    return true;
}

void SigtermWatcher::AddExitHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(HooksMutex());
    Hooks().push_back(std::move(hook));
}

void SigtermWatcher::ExitNow(int status) {
    std::vector<std::function<void()>> hooks;
    {
        std::lock_guard<std::mutex> lock(HooksMutex());
        // The hooks are copied under the lock and run outside it, so a hook may call AddExitHook
        // without deadlocking; a throwing hook is logged and the rest still run.
        hooks = Hooks();
    }
    for (const auto& hook : hooks) {
        try {
            hook();
        } catch (const std::exception& e) {
            EngineLog::Error("Exit hook failed: %s\n", e.what());
        }
    }
    fflush(stdout);
    fflush(stderr);
    _exit(status);
}
