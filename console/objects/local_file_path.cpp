#include "local_file_path.h"

#include <QDir>
#include <QFileInfo>

namespace local_file_path {

QString FromUrl(const QUrl& url) {
    // A host in a file URL names another computer's file.
    if (!url.isLocalFile() || !url.host().isEmpty()) return QString();
    const QString path = QDir::cleanPath(url.toLocalFile());
    if (!QDir::isAbsolutePath(path) || path == QLatin1String("/")) return QString();
    const QFileInfo file(path);
    if (file.exists()) return file.canonicalFilePath();
    // A file to be made: its folder's links are resolved, its name kept.
    const QString folder = QFileInfo(file.path()).canonicalFilePath();
    if (folder.isEmpty()) return path;
    return QDir(folder).filePath(file.fileName());
}

}  // namespace local_file_path
