#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <chrono>

// The process edge of the server's page handlers and workers: one shell command line, its standard
// output collected. Virtual so that a handler or worker can be given a stand-in.
class process_wrapper_t {
  public:
    static constexpr std::chrono::milliseconds kTimeout{30000};
    // After a time-out the group gets SIGTERM and, this much later, SIGKILL.
    static constexpr std::chrono::milliseconds kStopGrace{1000};
    // Output beyond this is read and dropped, so a chatty command cannot exhaust memory.
    static constexpr qint64 kMaxOutputBytes = 4 << 20;

    explicit process_wrapper_t(std::chrono::milliseconds timeout = kTimeout);
    virtual ~process_wrapper_t() = default;

    // Runs "bash -c command" with standard input from /dev/null, no other descriptor of the server's
    // but standard error, default signal handling and a process group of its own, and returns what it wrote
    // to standard output (up to the first zero byte, as UTF-8) until it ended or the time ran out. Once the
    // shell has ended or the time is out, whatever is left of its process group is killed, so a pipeline
    // leaves no orphans. A command run for a request (RequestScope) ends by the request's due time too, and
    // as soon as the request is given up (then without the grace before SIGKILL). Standard error goes to the
    // server's own log. An empty text when the shell cannot start.
    virtual QString execute(const QByteArray& command);

    // The same, for callers that must tell a command that ended from one that could not start or ran
    // out of time: true only when the shell ended in time. `output` gets what it wrote either way.
    virtual bool try_execute(const QByteArray& command, QString& output);

  private:
    std::chrono::milliseconds timeout_;
};
