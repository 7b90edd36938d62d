/*
 * Checks a path named by a user before a configuration file is opened, returning the first reason
 * for refusal in the order of the checks.
 */
#include "exchange_path.h"

#include <QDir>

#include "meeting_points.h"

namespace exchange_path {

namespace {

const char* const kProductFolders[] = {"/opt/ve_zorid", meeting_points::kSocketFolder};

// The added '/' keeps sibling folders out: /opt/ve_zorid2 is not under /opt/ve_zorid.
bool IsUnder(const QString& path, const QString& folder) {
    return path == folder || path.startsWith(folder + '/');
}

}  // namespace

QString Refusal(const QString& path) {
    if (path.isEmpty()) return QStringLiteral("no path");
    if (path.contains(QChar(0))) return QStringLiteral("the path holds a zero character");
    if (!path.startsWith('/')) return QStringLiteral("the path is not absolute");
    // Any path that cleanPath would change is refused, e.g. /tmp//a or /tmp/a/. "/" cleans to
    // itself, so it is refused separately.
    if (QDir::cleanPath(path) != path || path == QLatin1String("/")) {
        return QStringLiteral("the path is not normalised");
    }
    for (const char* folder : kProductFolders) {
        if (IsUnder(path, QLatin1String(folder)))
            return QStringLiteral("the path is in a folder of the product");
    }
    return QString();
}

}  // namespace exchange_path
