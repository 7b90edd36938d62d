#include "console_start.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTranslator>

#include "console_log.h"
#include "instance_lock.h"

namespace console_start {

void SetLibraryPaths() {
    QCoreApplication::setLibraryPaths(
        {QStringLiteral("/opt/ve_zorid"), QLibraryInfo::location(QLibraryInfo::PluginsPath)});
    qCDebug(lcConsoleStart) << "List plugins directory:";
    for (const QString& path : QCoreApplication::libraryPaths()) qCDebug(lcConsoleStart).noquote() << path;
}

std::optional<QString> CheckForAnotherinstance(InstanceLock& kept, InstanceLock& own) {
    using Result = InstanceLock::Result;
    const Result keptResult = kept.Acquire();
    const Result ownResult = keptResult == Result::kHeldByAnother ? keptResult : own.Acquire();
    if (keptResult == Result::kHeldByAnother || ownResult == Result::kHeldByAnother) {
        qCDebug(lcConsoleStart) << "Another process exist";
        return QStringLiteral("Another process is running!");
    }
    if (keptResult == Result::kAcquired) {
        if (ownResult == Result::kUnavailable)
            qCDebug(lcConsoleStart).noquote() << "The server's lock file is ours; not taken as well: " +
                                                     QString::fromStdString(own.Error());
        return std::nullopt;
    }
    qCDebug(lcConsoleStart).noquote()
        << "No lock file of the server's: " + QString::fromStdString(kept.Error());
    if (ownResult == Result::kUnavailable) {
        qCWarning(lcConsoleStart).noquote() << "Error open file: " + QString::fromStdString(own.Error()) +
                                                   "; running without the single-instance lock";
    }
    return std::nullopt;
}

void ChooseSceneGraphBackend() {
    QOpenGLContext context;
    if (context.create()) return;
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    qCWarning(lcConsoleStart)
        << "No OpenGL context can be made: the screens are drawn by Qt Quick's software renderer";
}

bool LoadQtTranslations(QCoreApplication& application, const QString& folder) {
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
