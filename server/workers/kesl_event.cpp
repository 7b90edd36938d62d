/*
 * Sorts the watcher's command output by its "Date=" prefix and reads the rest with the journal
 * time format.
 */
#include "kesl_event.h"

#include "journal_time.h"

kesl_event_t kesl_event_t::Parse(const QString& output) {
    kesl_event_t event;
    if (output.isEmpty()) return event;
    static const QString kPrefix = QStringLiteral("Date=");
    if (!output.startsWith(kPrefix)) {
        event.kind = Kind::kOther;
        return event;
    }
    QString date = output.mid(kPrefix.size());
    // The newline goes first, then the carriage return, so both endings leave only the date; any
    // other trailing text makes the date unreadable.
    if (date.endsWith('\n')) date.chop(1);
    if (date.endsWith('\r')) date.chop(1);
    event.date = ParseJournalTime(date);
    event.kind = event.date.isValid() ? Kind::kThreat : Kind::kUnreadableDate;
    return event;
}
