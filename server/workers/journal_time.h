#pragma once

#include <QDateTime>
#include <QString>

// A time as the journals and the settings store it, "yyyy-MM-dd HH:mm:ss" in local time, and nothing
// else; an invalid QDateTime for any other text.
QDateTime ParseJournalTime(const QString& text);
