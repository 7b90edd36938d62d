#pragma once

// Ends the engine on SIGTERM. The signal handler only writes one byte to a pipe; a thread of its
// own does the work that a handler must not do (the audit row, stdio), then leaves with _exit,
// so no destructor or atexit handler races the running threads.
class SigtermWatcher {
public:
    // Installs the handler and starts the watching thread; false when neither could be set up.
    static bool Start();
};
