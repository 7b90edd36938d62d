#pragma once

#include <QString>
#include <QUrl>

// The file that a file dialog's URL names, as the server takes it: an absolute, normalised path without
// links in its folders (the server follows none). The server opens it as this console's own user, so the
// path is resolved as that user sees the file system.
namespace local_file_path {

// The canonical path of the file at `url`: links resolved where the file or its folder exists, "." and
// ".." removed. Empty for a URL that names no file of this computer.
QString FromUrl(const QUrl& url);

}  // namespace local_file_path
