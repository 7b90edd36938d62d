#include "process_wrapper.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "request_scope.h"
#include "server_log.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kReapPollInterval = std::chrono::milliseconds(10);
constexpr int kGivenUpPollMs = int(RequestScope::kGivenUpPoll.count());

int MillisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// Waits until the child has ended without reaping it, so that its pid, which is also its group's
// id, cannot be taken by another process while the group is signalled. False at the deadline, and
// once the request that the command runs for is given up.
bool WaitForEnd(pid_t pid, Clock::time_point deadline) {
    for (;;) {
        siginfo_t info{};
        if (waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
            return true;
        if (Clock::now() >= deadline || RequestScope::GivenUp()) return false;
        std::this_thread::sleep_for(kReapPollInterval);
    }
}

// Ends every process of the child's group and reaps the child.
void EndGroup(pid_t pid, bool childEnded) {
    if (!childEnded) {
        kill(-pid, SIGTERM);
        childEnded = WaitForEnd(pid, Clock::now() + process_wrapper_t::kStopGrace);
    }
    kill(-pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// Starts bash with its standard output on `outputFd`; -1 when it cannot be started.
pid_t Spawn(const QByteArray& command, int outputFd) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    // Nothing of the server's but the standard streams: a command that outlives its request, or what it
    // starts, holds no database, lock or socket of ours.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    char bash[] = "bash";
    char option[] = "-c";
    QByteArray line = command;
    char* argv[] = {bash, option, line.data(), nullptr};
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, bash, &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        qCWarning(lcServerWrappers).noquote()
            << "Cannot start bash: " + QString::fromLocal8Bit(std::strerror(error));
        return -1;
    }
    return pid;
}

}  // namespace

process_wrapper_t::process_wrapper_t(std::chrono::milliseconds timeout) : timeout_(timeout) {}

QString process_wrapper_t::execute(const QByteArray& command) {
    QString output;
    try_execute(command, output);
    return output;
}

bool process_wrapper_t::try_execute(const QByteArray& command, QString& text) {
    text.clear();
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        qCWarning(lcServerWrappers).noquote()
            << "Cannot make a pipe: " + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const pid_t pid = Spawn(command, pipeFds[1]);
    close(pipeFds[1]);
    if (pid < 0) {
        close(pipeFds[0]);
        return false;
    }

    // A command for a request ends with it: by its due time, or once it is given up.
    const Clock::time_point deadline = RequestScope::Due(Clock::now() + timeout_);
    QByteArray output;
    char chunk[65536];
    bool endOfOutput = false;
    while (!endOfOutput && !RequestScope::GivenUp()) {
        pollfd ready{pipeFds[0], POLLIN, 0};
        const int timeLeft = MillisecondsLeft(deadline);
        const int polled = poll(&ready, 1, std::min(timeLeft, kGivenUpPollMs));
        if (polled < 0 && errno == EINTR) continue;
        if (polled == 0 && timeLeft > kGivenUpPollMs) continue;
        if (polled <= 0) break;  // out of time (or poll failed): the group is ended below
        const ssize_t got = read(pipeFds[0], chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            endOfOutput = true;
        } else {
            // Read on past the cap so that the command is not held on a full pipe, keeping what fits: a
            // chunk that crosses the cap gives its head, whatever sizes the pipe hands out.
            const qint64 room = kMaxOutputBytes - output.size();
            output.append(chunk, int(std::min<qint64>(got, std::max<qint64>(room, 0))));
        }
    }
    close(pipeFds[0]);
    const bool ended = endOfOutput && WaitForEnd(pid, deadline);
    if (!ended)
        qCWarning(lcServerWrappers).noquote()
            << (RequestScope::GivenUp() ? "Command given up with its request, its process group is ended: "
                                        : "Command timed out, its process group is ended: ") +
                   QString::fromUtf8(command);
    EndGroup(pid, ended);

    const int zero = output.indexOf('\0');
    if (zero >= 0) output.truncate(zero);
    text = QString::fromUtf8(output);
    return ended;
}
