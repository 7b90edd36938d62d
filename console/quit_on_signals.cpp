/*
 * Quits the Qt event loop on SIGTERM, SIGHUP or SIGINT through a socket pair. The handler only
 * writes the signal's number as one byte to one end. A QSocketNotifier on the other end wakes the
 * GUI thread, which drains the bytes and calls quit. The first signal also starts an alarm; if the
 * process is still alive when it fires, the SIGALRM handler writes a line to stderr and calls
 * _exit(0).
 */
#include "quit_on_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>

#include "console_log.h"

namespace {

const int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
// The handlers may only use async-signal-safe calls: the event loop reads the other end of the pipe.
int gPipe[2] = {-1, -1};
// A copy of the constructor's value, because the handler can only read globals.
unsigned gGraceSeconds = QuitOnSignals::kGraceSeconds;
// Only the first signal arms the alarm, so later signals do not push the deadline back.
volatile sig_atomic_t gGraceStarted = 0;
constexpr char kGraceOver[] = "The console did not end after the signal: ending it now\n";

// Uses only write and _exit, both allowed in a handler. _exit skips destructors and atexit work
// that could hang.
extern "C" void endNow(int) {
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kGraceOver, sizeof(kGraceOver) - 1);
    _exit(0);
}

// errno is saved and restored because write may change it under the interrupted code. A failed
// write is ignored: the end is non-blocking, so a full buffer drops the byte instead of blocking.
extern "C" void signalHandler(int signal) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = write(gPipe[1], &byte, 1);
    if (!gGraceStarted) {
        gGraceStarted = 1;
        alarm(gGraceSeconds);
    }
    errno = saved;
}

}  // namespace

QuitOnSignals::QuitOnSignals(unsigned graceSeconds, QObject* parent) : QObject(parent) {
    // On failure no handler is installed, so the signals keep their default action and end the
    // process at once; notifier_ stays null, which makes the destructor do nothing.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, gPipe) != 0) {
        qCWarning(lcConsoleStart).noquote()
            << "Signals end the console at once: " + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    notifier_ = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitOnSignals::onSignal);
    // Set before the handlers are installed, so no signal can see stale values.
    gGraceSeconds = graceSeconds;
    gGraceStarted = 0;
    struct sigaction action {};
    action.sa_handler = signalHandler;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by these signals resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals) sigaction(signal, &action, nullptr);
    // Stays in place after this object has gone: the grace also covers the application's own end.
    action.sa_handler = endNow;
    sigaction(SIGALRM, &action, nullptr);
}

// Defaults are restored before the pair is closed, so no handler can write to a closed or reused
// descriptor. An alarm that is already running is not cancelled.
QuitOnSignals::~QuitOnSignals() {
    if (!notifier_) return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals) sigaction(signal, &action, nullptr);
    delete notifier_;
    close(gPipe[0]);
    close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
}

void QuitOnSignals::onSignal() {
    unsigned char byte = 0;
    // Reads until the non-blocking end runs dry, so several signals give one quit.
    while (read(gPipe[0], &byte, 1) == 1) {
        qCDebug(lcConsoleStart).noquote() << "Signal " + QString::number(byte) + ": quitting";
    }
    QCoreApplication::quit();
}
