/*
 * Start-up helpers that the server calls one at a time: a SIGTERM handler that deletes registered
 * files and exits, the single-instance check, the locale choice and the plug-in search paths.
 * RemoveAtSigterm copies paths into a static table that the handler reads without locking, and it
 * publishes their count through an atomic only after the copies are written. Each step logs what
 * it found.
 */
#include "startup_steps.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <atomic>
#include <clocale>
#include <cstring>

#include "instance_lock.h"
#include "server_log.h"

namespace startup {

namespace {

const char* const kLocales[] = {"ru_RU.utf8", "en_US.utf8"};
const char* const kLastLocale = "C.utf8";
const char* const kProductDirectory = "/opt/ve_zorid";

// The files to remove at SIGTERM, filled before `removalCount` says how many there are: the handler
// reads them without a lock.
constexpr int kMaxRemovals = 2;
char removals[kMaxRemovals][PATH_MAX];
std::atomic<int> removalCount{0};

extern "C" void signalHandler(int signal) {
    // Only async-signal-safe calls: the signal may arrive inside malloc, a lock or the logger.
    static constexpr char kPrefix[] = "Handling SIGTERM signal (";
    char line[] = "Handling SIGTERM signal (00)\n";
    // sizeof kPrefix counts the terminating NUL, so sizeof kPrefix - 1 indexes the first '0';
    // signal 15 writes '1' there and '5' after it, giving "(15)".
    line[sizeof kPrefix - 1] = char('0' + signal / 10 % 10);
    line[sizeof kPrefix] = char('0' + signal % 10);
    // sizeof line - 1 leaves the NUL out; the result is ignored because a handler has nothing to
    // fall back on.
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line, sizeof line - 1);
    const int count = removalCount.load();
    for (int i = 0; i < count; ++i) unlink(removals[i]);
    // _exit skips atexit handlers and stdio flushing; the exit status is the signal number.
    _exit(signal);
}

bool TrySetLocale(const char* name) {
    const char* set = setlocale(LC_ALL, name);
    // A null result means the locale is not available; comparing the returned name also demands
    // exactly the requested one.
    return set && std::strcmp(set, name) == 0;
}

}  // namespace

bool InstallSigtermHandler() {
    struct sigaction action {};
    action.sa_handler = signalHandler;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGTERM, &action, nullptr) != 0) {
        qCWarning(lcServerStartup).noquote()
            << "Cannot handle SIGTERM: " + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    qCDebug(lcServerStartup) << "signaled handler updated";
    return true;
}

void RemoveAtSigterm(const QStringList& paths) {
    // The handler loads removalCount, and only a lock-free atomic may be read from a signal
    // handler.
    static_assert(std::atomic<int>::is_always_lock_free, "read by a signal handler");
    int count = 0;
    for (const QString& path : paths) {
        const QByteArray name = QFile::encodeName(path);
        // Paths past the second, and any whose encoded name plus its NUL would not fit PATH_MAX,
        // are skipped, not truncated.
        if (count == kMaxRemovals || name.size() >= PATH_MAX) {
            qCWarning(lcServerStartup).noquote() << "Not removed at SIGTERM: " + path;
            continue;
        }
        // size() + 1 also copies the NUL that QByteArray keeps after its data.
        std::memcpy(removals[count], name.constData(), size_t(name.size()) + 1);
        ++count;
    }
    // Stored after the copies, so the handler walks only entries already written.
    removalCount.store(count);
}

std::optional<int> CheckForAnotherinstance(InstanceLock& lock) {
    qCDebug(lcServerStartup) << "Checking for another instance";
    switch (lock.Acquire()) {
        case InstanceLock::Result::kAcquired:
            return std::nullopt;
        case InstanceLock::Result::kHeldByAnother:
            qCDebug(lcServerStartup) << "Another instance exists";
            qCDebug(lcServerStartup) << "Another instance is already running";
            return 0;
        case InstanceLock::Result::kUnavailable:
            qCWarning(lcServerStartup).noquote()
                << "Can't open file: " + QString::fromStdString(lock.Error()) +
                       "; not running without the single-instance lock";
            return 1;
    }
    // Reached only for a Result value outside the listed enumerators.
    return 1;
}

void SetLocale() {
    const char* chosen = kLastLocale;
    for (const char* candidate : kLocales) {
        if (TrySetLocale(candidate)) {
            chosen = candidate;
            break;
        }
        qCDebug(lcServerStartup).noquote() << "Not exist local: " + QString::fromLatin1(candidate);
    }
    // When neither candidate could be set, C.utf8 is set without a check, and the log line shows
    // whatever locale is then in force.
    if (chosen == kLastLocale) setlocale(LC_ALL, kLastLocale);
    qCDebug(lcServerStartup).noquote() << "LOCALE: " + QString::fromLatin1(setlocale(LC_ALL, nullptr));
}

void SetPluginPaths() {
    QCoreApplication::setLibraryPaths(
        {QString::fromLatin1(kProductDirectory), QLibraryInfo::location(QLibraryInfo::PluginsPath)});
    qCDebug(lcServerStartup).noquote() << "Plugins directory: " + QCoreApplication::libraryPaths().join(", ");
}

}  // namespace startup
