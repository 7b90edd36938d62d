#include "journal_time.h"

#include <QRegularExpression>

QDateTime ParseJournalTime(const QString& text) {
    // Qt's own parser alone would take one-digit fields and stray text around them.
    static const QRegularExpression kShape(
        QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}$"));
    if (!kShape.match(text).hasMatch()) return QDateTime();
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
