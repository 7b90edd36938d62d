#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "child_deadline.h"

// A child program started from an argument vector (never through a shell), with default signal
// handling and an empty signal mask, in a process group of its own, standard input from a given
// descriptor or /dev/null, standard output and standard error to given descriptors or the
// engine's own, and no other descriptor of the engine's: a child that outlives the engine (a restore
// tool finishing its COMMIT after a stop) holds none of its sockets, locks or files.
class child_process_t {
  public:
    static constexpr int kFailed = -1;
    static constexpr std::chrono::milliseconds kDefaultTimeout{30000};

    struct Options {
        int stdinFd = -1;   // -1: /dev/null
        int stdoutFd = -1;  // -1: the engine's standard output
        // The kernel kills the child (SIGKILL) when the thread that started it ends, which in
        // the engine means the engine itself: a long-running helper never outlives it. The
        // program must then be named by its full path.
        bool endWithParent = false;
        // -1: the engine's own standard error. Otherwise the child's complaints go there and the
        // caller, who reads them, reports the outcome: Run and Wait then log nothing themselves.
        int stderrFd = -1;
        // When set, Wait also ends the child once this deadline passed, before its own time-out. It
        // must outlive the child.
        const child_deadline_t* deadline = nullptr;
    };

    child_process_t() = default;
    ~child_process_t();
    child_process_t(const child_process_t&) = delete;
    child_process_t& operator=(const child_process_t&) = delete;

    // argv[0] is looked up on PATH. False (reason logged) when the program could not be started.
    bool Start(const std::vector<std::string>& argv, const Options& options);
    bool Start(const std::vector<std::string>& argv, int stdinFd = -1) {
        return Start(argv, Options{stdinFd, -1, false});
    }
    bool IsRunning();
    pid_t Pid() const { return pid_; }

    // Waits at most `timeout` for the exit (and no longer than the options' deadline); a child still
    // running then is killed.
    // Returns the exit status, 128 + signal number when a signal ended it, or kFailed.
    int Wait(std::chrono::milliseconds timeout = kDefaultTimeout);
    // SIGTERM to the child and its group, up to `grace` for the exit, then SIGKILL to what is left;
    // always reaps. True when the child ended within the grace, false when it had to be killed
    // or was not running.
    bool Stop(std::chrono::milliseconds grace);

    // Start and Wait in one; logs "<program>: exit status N" when the status is not 0 (unless the
    // caller takes the child's standard error).
    static int Run(const std::vector<std::string>& argv, const Options& options,
                   std::chrono::milliseconds timeout = kDefaultTimeout);
    static int Run(const std::vector<std::string>& argv, int stdinFd = -1,
                   std::chrono::milliseconds timeout = kDefaultTimeout) {
        return Run(argv, Options{stdinFd, -1, false}, timeout);
    }

  private:
    bool Spawn(std::vector<char*>& args, const Options& options);
    bool ForkTied(std::vector<char*>& args, const Options& options);
    // Non-blocking reap; true when the child has ended (status stored).
    bool Reap();

    pid_t pid_ = -1;
    int status_ = kFailed;
    const child_deadline_t* deadline_ = nullptr;
    std::string program_;
    bool reportsOutcome_ = true;
};
