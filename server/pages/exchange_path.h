#pragma once

#include <QString>

// Which paths a console user may name for a configuration export or import. The file is then opened
// with that user's own permissions; this only keeps the product's own folders out of reach and makes
// the path say plainly which file it means.
namespace exchange_path {

// Why `path` may not be used; empty when it may: it must be absolute and normalised (no "." or ".."
// component, no doubled or trailing "/"), without a zero character, and outside /opt/ve_zorid and the
// socket's folder.
QString Refusal(const QString& path);

}  // namespace exchange_path
