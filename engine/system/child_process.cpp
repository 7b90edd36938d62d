/*
 * Runs an external program as a child and later collects or ends it. Start uses posix_spawnp,
 * which searches PATH, or a fork with a parent-death signal when endWithParent is set; both put
 * the child in a process group of its own, reset its signals and leave it only descriptors 0 to 2.
 * Reap is the one non-blocking waitpid that IsRunning, Wait, Stop and the destructor all poll; it
 * stores the decoded status and sets pid_ to -1, which every method reads as "no child". Wait and
 * Stop poll every kPollInterval, and Stop signals the whole group, so it relies on a successful
 * Start.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "engine_log.h"

extern char** environ;

namespace {
constexpr auto kPollInterval = std::chrono::milliseconds(10);

// Maps a wait status to one number: a normal exit gives its code (exit(3) gives 3), a signal gives
// 128 plus its number (SIGKILL, 9, gives 137), and anything else gives kFailed.
int DecodeStatus(int raw) {
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
    return child_process_t::kFailed;
}
}  // namespace

// A child still running at destruction is stopped with no grace: SIGTERM, then at once SIGKILL to
// its group, then a blocking reap, so no zombie is left behind.
child_process_t::~child_process_t() {
    if (pid_ > 0 && !Reap()) Stop(std::chrono::milliseconds(0));
}

bool child_process_t::Start(const std::vector<std::string>& argv, const Options& options) {
    if (argv.empty()) return false;
    program_ = argv.front();
    // When the caller takes the child's standard error, Wait logs nothing about a time-out or a
    // deadline.
    reportsOutcome_ = options.stderrFd < 0;
    deadline_ = options.deadline;
    std::vector<char*> args;
    // The pointers borrow argv's strings, which outlive the call; the trailing null ends the
    // vector as exec requires.
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const bool started = options.endWithParent ? ForkTied(args, options) : Spawn(args, options);
    // status_ is reset here so that an earlier child's result is never reported for this one.
    if (started) status_ = kFailed;
    return started;
}

bool child_process_t::Spawn(std::vector<char*>& args, const Options& options) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.stdinFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, options.stdinFd, STDIN_FILENO);
    } else {
        // Without a given input the child reads /dev/null, so it never reads the engine's own
        // standard input.
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    if (options.stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, options.stdoutFd, STDOUT_FILENO);
    if (options.stderrFd >= 0) posix_spawn_file_actions_adddup2(&actions, options.stderrFd, STDERR_FILENO);
    // Closes every descriptor from 3 up, in the child only.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    // An empty mask and default handling for every signal, so the child inherits nothing the
    // engine blocks or ignores.
    posix_spawnattr_setsigdefault(&attributes, &all);
    // A group of its own, so that a time-out or a stop also ends whatever the child started.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    const int rc = posix_spawnp(&pid_, program_.c_str(), &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number instead of setting errno, hence strerror(rc).
    if (rc != 0) {
        EngineLog::Error("Error: cannot start %s: %s\n", program_.c_str(), strerror(rc));
        pid_ = -1;
        return false;
    }
    return true;
}

// posix_spawn cannot ask for the parent-death signal, so this variant forks. Between fork and
// exec the child calls only async-signal-safe functions.
bool child_process_t::ForkTied(std::vector<char*>& args, const Options& options) {
    // Taken before the fork so that the child can tell whether its parent had already changed by
    // the time prctl ran.
    const pid_t parent = getpid();
    // Opened before the fork: the child must not allocate.
    const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t pid = fork();
    if (pid < 0) {
        EngineLog::Error("Error: cannot start %s: %s\n", program_.c_str(), strerror(errno));
        if (devNull >= 0) close(devNull);
        return false;
    }
    if (pid == 0) {
        // Both child and parent call setpgid, so the group exists whichever of them runs first.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);  // the engine ended before the request took hold
        struct sigaction defaultAction {};
        defaultAction.sa_handler = SIG_DFL;
        // Resets every handler to the default; the calls that fail, for signals that cannot be
        // caught, are ignored.
        for (int signum = 1; signum < NSIG; ++signum) sigaction(signum, &defaultAction, nullptr);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        const int input = options.stdinFd >= 0 ? options.stdinFd : devNull;
        // Any failing step ends the child with 127, the status a shell gives for a command it
        // could not run.
        if (input < 0 || dup2(input, STDIN_FILENO) < 0) _exit(127);
        if (options.stdoutFd >= 0 && dup2(options.stdoutFd, STDOUT_FILENO) < 0) _exit(127);
        if (options.stderrFd >= 0 && dup2(options.stderrFd, STDERR_FILENO) < 0) _exit(127);
        if (close_range(3, ~0U, 0) != 0) _exit(127);
        // execv returns only on failure, which leaves 127 as the status.
        execv(args[0], args.data());
        _exit(127);
    }
    if (devNull >= 0) close(devNull);
    // Also from here, so that a Stop() right after the start already reaches the whole group.
    setpgid(pid, pid);
    pid_ = pid;
    return true;
}

bool child_process_t::Reap() {
    if (pid_ <= 0) return true;
    int raw = 0;
    // With WNOHANG, 0 means still running; -1, for instance when there is no such child to wait
    // for, counts as ended with kFailed.
    const pid_t done = waitpid(pid_, &raw, WNOHANG);
    if (done == 0) return false;
    status_ = done == pid_ ? DecodeStatus(raw) : kFailed;
    pid_ = -1;
    return true;
}

bool child_process_t::IsRunning() {
    return !Reap();
}

int child_process_t::Wait(std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!Reap()) {
        const auto now = std::chrono::steady_clock::now();
        const bool timedOut = now >= end;
        // The deadline is checked only when one was given; when both have passed, the time-out
        // message is the one logged.
        if (timedOut || (deadline_ && deadline_->Passed(now))) {
            if (reportsOutcome_ && timedOut) {
                EngineLog::Error("Error: %s did not end within %lld ms, killing it\n", program_.c_str(),
                                 static_cast<long long>(timeout.count()));
            } else if (reportsOutcome_) {
                EngineLog::Error("Error: %s did not end by its deadline, killing it\n", program_.c_str());
            }
            // A killed child gives kFailed here, not the 128 + signal status that Stop stored.
            Stop(std::chrono::milliseconds(0));
            return kFailed;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    return status_;
}

bool child_process_t::Stop(std::chrono::milliseconds grace) {
    if (Reap()) return false;
    const pid_t group = pid_;
    // A negative pid signals the whole group; the child leads it, so its pid is the group id.
    kill(-group, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + grace;
    while (!Reap() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(kPollInterval);
    // Decided before SIGKILL, so a child reaped during the grace counts as having ended in time.
    const bool endedInTime = pid_ <= 0;
    // Whatever is left of the group, the child included, goes now.
    kill(-group, SIGKILL);
    if (pid_ > 0) {
        int raw = 0;
        // A blocking wait, repeated only when a signal interrupts it.
        while (waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        status_ = DecodeStatus(raw);
    }
    return endedInTime;
}

int child_process_t::Run(const std::vector<std::string>& argv, const Options& options,
                         std::chrono::milliseconds timeout) {
    child_process_t child;
    if (!child.Start(argv, options)) return kFailed;
    const int status = child.Wait(timeout);
    // A failed Start has already logged its reason and returned early, so only a child that ran
    // can reach this warning.
    if (status != 0 && options.stderrFd < 0) {
        EngineLog::Warning("%s: exit status %d\n", argv.front().c_str(), status);
    }
    return status;
}
