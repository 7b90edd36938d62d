#include "console_start.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLibraryInfo>

#include "instance_lock.h"

namespace console_start {

void SetLibraryPaths() {
    QCoreApplication::setLibraryPaths(
        {QStringLiteral("/opt/ve_zorid"), QLibraryInfo::location(QLibraryInfo::PluginsPath)});
    qDebug() << "List plugins directory:";
    for (const QString& path : QCoreApplication::libraryPaths()) qDebug().noquote() << path;
}

bool CheckForAnotherinstance(InstanceLock& lock) {
    switch (lock.Acquire()) {
        case InstanceLock::Result::kAcquired:
            return false;
        case InstanceLock::Result::kHeldByAnother:
            qDebug() << "Another process exist";
            return true;
        case InstanceLock::Result::kUnavailable:
            qWarning().noquote() << "Error open file: " + QString::fromStdString(lock.Error());
            return false;
    }
    return false;
}

}  // namespace console_start
