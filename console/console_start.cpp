/*
 * Setup steps of the console before its windows: plugin search paths, the single-instance lock,
 * the choice of Qt Quick's renderer and Qt's Russian translations. UserLocks makes one
 * InstanceLock per path that LockPaths gives for the effective user, most preferred first, and
 * CheckForAnotherinstance takes the first of them that can be acquired. ChooseSceneGraphBackend
 * honours an explicit request for the software renderer before testing whether an OpenGL context
 * can be made at all.
 */
#include "console_start.h"

#include <pwd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QStringList>
#include <QTranslator>
#include <cerrno>
#include <utility>

#include "console_log.h"

namespace console_start {

namespace {

// Far more than any entry of the password database needs.
constexpr size_t kMaxEntryBytes = 1 << 20;

// The names under which Qt Quick knows its software renderer.
const QStringList kSoftwareBackends = {QStringLiteral("software"), QStringLiteral("softwarecontext")};
// A command-line argument of this form names the renderer asked for.
const QString kDeviceOption = QStringLiteral("--device=");

// The home folder of `uid` in the password database; empty when it has none, or none that is absolute.
std::string HomeFolder(uid_t uid) {
    // Starts at 16 KiB and doubles on ERANGE while smaller than kMaxEntryBytes: 16 KiB grows at
    // most six times, to 1 MiB; an ERANGE there leaves `error` set, and the home is empty.
    std::vector<char> buffer(16 * 1024);
    struct passwd entry {};
    struct passwd* found = nullptr;
    int error = 0;
    while ((error = getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < kMaxEntryBytes)
        buffer.resize(buffer.size() * 2);
    // A missing or relative home comes back empty, so LockPaths leaves the home lock out.
    if (error != 0 || found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') return {};
    return found->pw_dir;
}

}  // namespace

void SetLibraryPaths() {
    // /opt/ve_zorid comes first, so a plugin there is found before Qt's own.
    QCoreApplication::setLibraryPaths(
        {QStringLiteral("/opt/ve_zorid"), QLibraryInfo::location(QLibraryInfo::PluginsPath)});
    qCDebug(lcConsoleStart) << "List plugins directory:";
    for (const QString& path : QCoreApplication::libraryPaths()) qCDebug(lcConsoleStart).noquote() << path;
}

std::vector<std::string> LockPaths(uid_t uid, const std::string& home) {
    const std::string id = std::to_string(uid);
    // For uid 1000 the paths are /run/user/1000/deskpanel.lock, then <home>/.deskpanel.lock, then
    // /tmp/deskpanel-1000.lock; root's first lock lies directly in /run.
    std::vector<std::string> paths = {uid == 0 ? "/run/deskpanel.lock"
                                               : "/run/user/" + id + "/deskpanel.lock"};
    // No doubled slash: a home "/home/a/" gives "/home/a/.deskpanel.lock".
    if (!home.empty()) paths.push_back(home + (home.back() == '/' ? "" : "/") + ".deskpanel.lock");
    paths.push_back("/tmp/deskpanel-" + id + ".lock");
    return paths;
}

std::vector<InstanceLock> UserLocks() {
    std::vector<InstanceLock> locks;
    for (std::string& path : LockPaths(geteuid(), HomeFolder(geteuid())))
        locks.emplace_back(std::move(path), InstanceLock::Place::kGuardedFolder);
    return locks;
}

std::optional<QString> CheckForAnotherinstance(std::vector<InstanceLock>& locks) {
    QString lastError = QStringLiteral("no lock file");
    for (InstanceLock& lock : locks) {
        // A lock taken or held by another process ends the search; an unavailable one passes on to
        // the next path, keeping its error for the warning.
        switch (lock.Acquire()) {
            case InstanceLock::Result::kAcquired:
                qCDebug(lcConsoleStart).noquote()
                    << "Single-instance lock: " + QString::fromStdString(lock.Path());
                return std::nullopt;
            case InstanceLock::Result::kHeldByAnother:
                qCDebug(lcConsoleStart) << "Another process exist";
                return QStringLiteral("Another process is running!");
            case InstanceLock::Result::kUnavailable:
                lastError = QString::fromStdString(lock.Error());
                qCDebug(lcConsoleStart).noquote() << "Lock file passed over: " + lastError;
                break;
        }
    }
    // Reached only when every path was unavailable; the console still starts, with the same answer
    // as when a lock was taken.
    qCWarning(lcConsoleStart).noquote()
        << "Error open file: " + lastError + "; running without the single-instance lock";
    return std::nullopt;
}

QString AskedSceneGraphBackend(const QStringList& arguments, const QString& qmlsceneDevice,
                               const QString& quickBackend) {
    // Only the first "--device=" argument counts; an empty value falls back to the environment,
    // not to a later argument. The order is the argument, then QMLSCENE_DEVICE, then
    // QT_QUICK_BACKEND.
    for (const QString& argument : arguments) {
        if (argument.startsWith(kDeviceOption)) {
            const QString device = argument.mid(kDeviceOption.size());
            if (!device.isEmpty()) return device;
            break;
        }
    }
    return qmlsceneDevice.isEmpty() ? quickBackend : qmlsceneDevice;
}

void ChooseSceneGraphBackend() {
    const QString asked =
        AskedSceneGraphBackend(QCoreApplication::arguments(), qEnvironmentVariable("QMLSCENE_DEVICE"),
                               qEnvironmentVariable("QT_QUICK_BACKEND"));
    if (kSoftwareBackends.contains(asked)) {
        qCDebug(lcConsoleStart) << "Qt Quick's software renderer asked for: no OpenGL context is tried";
        return;
    }
    // A context made only as a test: the software renderer is forced only when its creation fails.
    QOpenGLContext context;
    if (context.create()) return;
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    qCWarning(lcConsoleStart)
        << "No OpenGL context can be made: the screens are drawn by Qt Quick's software renderer";
}

bool LoadQtTranslations(QCoreApplication& application, const QString& folder) {
    // Parented to the application, which deletes it once installed; a failed load deletes it at
    // once.
    auto* translator = new QTranslator(&application);
    // "qt_ru" names the translations of every Qt module that has them.
    if (!translator->load(QStringLiteral("qt_ru"), folder)) {
        qCWarning(lcConsoleStart).noquote()
            << "Qt's Russian translations not found in " + folder + ", Qt's own texts stay English";
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

}  // namespace console_start
