#include "console_start.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLibraryInfo>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTranslator>

#include "instance_lock.h"

namespace console_start {

void SetLibraryPaths() {
    QCoreApplication::setLibraryPaths(
        {QStringLiteral("/opt/ve_zorid"), QLibraryInfo::location(QLibraryInfo::PluginsPath)});
    qDebug() << "List plugins directory:";
    for (const QString& path : QCoreApplication::libraryPaths()) qDebug().noquote() << path;
}

std::optional<QString> CheckForAnotherinstance(InstanceLock& lock) {
    switch (lock.Acquire()) {
        case InstanceLock::Result::kAcquired:
            return std::nullopt;
        case InstanceLock::Result::kHeldByAnother:
            qDebug() << "Another process exist";
            return QStringLiteral("Another process is running!");
        case InstanceLock::Result::kUnavailable:
            break;
    }
    const QString reason = QString::fromStdString(lock.Error());
    qWarning().noquote() << "Error open file: " + reason + "; not running without the single-instance lock";
    return QStringLiteral("The console cannot take its single-instance lock: %1").arg(reason);
}

void ChooseSceneGraphBackend() {
    QOpenGLContext context;
    if (context.create()) return;
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    qWarning() << "No OpenGL context can be made: the screens are drawn by Qt Quick's software renderer";
}

bool LoadQtTranslations(QCoreApplication& application, const QString& folder) {
    auto* translator = new QTranslator(&application);
    // "qt_ru" names the translations of every Qt module that has them.
    if (!translator->load(QStringLiteral("qt_ru"), folder)) {
        qWarning().noquote() << "Qt's Russian translations not found in " + folder +
                                    ", Qt's own texts stay English";
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

}  // namespace console_start
