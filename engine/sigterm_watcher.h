#pragma once

#include <functional>

// Ends the engine on SIGTERM. The signal handler only writes one byte to a pipe; a thread of its
// own does the work that a handler must not do (the audit row, stdio, the exit hooks), then
// leaves with _exit, so no destructor or atexit handler races the running threads.
class SigtermWatcher {
public:
    // Installs the handler and starts the watching thread; false when neither could be set up.
    static bool Start();

    // Work that must be done before the engine ends (stop its child, write what is queued),
    // run in the order added, after the stop has been registered in the audit journal.
    static void AddExitHook(std::function<void()> hook);

    // Runs the exit hooks, flushes standard output and error and ends the process with `status`
    // without running destructors: for the start-up failures after the threads have started.
    [[noreturn]] static void ExitNow(int status);
};
