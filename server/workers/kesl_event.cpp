#include "kesl_event.h"

#include <QRegularExpression>

kesl_event_t kesl_event_t::Parse(const QString& output) {
    kesl_event_t event;
    if (output.isEmpty()) return event;
    static const QString kPrefix = QStringLiteral("Date=");
    if (!output.startsWith(kPrefix)) {
        event.kind = Kind::kOther;
        return event;
    }
    QString date = output.mid(kPrefix.size());
    if (date.endsWith('\n')) date.chop(1);
    if (date.endsWith('\r')) date.chop(1);
    event.date = ParseJournalTime(date);
    event.kind = event.date.isValid() ? Kind::kThreat : Kind::kUnreadableDate;
    return event;
}

QDateTime ParseJournalTime(const QString& text) {
    // Qt's own parser alone would take one-digit fields and stray text around them.
    static const QRegularExpression kShape(
        QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}$"));
    if (!kShape.match(text).hasMatch()) return QDateTime();
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
