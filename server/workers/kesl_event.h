#pragma once

#include <QDateTime>
#include <QString>

// The line that the antivirus watcher reads from the antivirus product's event listing: the last line
// at most three lines after its latest threat detection, with that detection's date.
struct kesl_event_t {
    enum class Kind {
        kNoThreat,        // nothing at all: no threat was ever reported
        kOther,           // a line that is not a date line
        kUnreadableDate,  // "Date=" followed by anything but a date
        kThreat,          // "Date=" and the date of the latest threat
    };

    // The command's whole output, normally one line ending in "\n" (a "\r\n" ending is read the same
    // way); the date must be exactly "yyyy-MM-dd HH:mm:ss", local time.
    static kesl_event_t Parse(const QString& output);

    Kind kind = Kind::kNoThreat;
    QDateTime date;  // kThreat only
};
