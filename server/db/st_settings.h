#pragma once

#include <QString>

namespace st {
// The server's fixed database paths.
namespace Settings {
extern const QString dbPath_;
extern const QString dbLogPath_;
}  // namespace Settings
}  // namespace st
