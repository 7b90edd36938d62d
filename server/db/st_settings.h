#pragma once

#include <QString>

namespace st {
// The server's fixed paths: the databases, and the markers by which it asks the engine to re-apply
// the rules and to run a self-test.
namespace Settings {
extern const QString dbPath_;
extern const QString dbLogPath_;
extern const QString rulesMarkerPath_;
extern const QString selfTestMarkerPath_;
}  // namespace Settings
}  // namespace st
