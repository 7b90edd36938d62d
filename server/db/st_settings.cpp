/*
 * Defines the paths declared in the header, each converted from a Latin-1 meeting_points constant
 * once, at static initialization.
 */
#include "st_settings.h"

#include "meeting_points.h"

namespace st {
namespace Settings {
const QString dbPath_ = QString::fromLatin1(meeting_points::kConfigurationDatabase);
const QString dbLogPath_ = QString::fromLatin1(meeting_points::kTrafficJournal);
const QString rulesMarkerPath_ = QString::fromLatin1(meeting_points::kRulesMarker);
const QString selfTestMarkerPath_ = QString::fromLatin1(meeting_points::kSelfTestMarker);
}  // namespace Settings
}  // namespace st
