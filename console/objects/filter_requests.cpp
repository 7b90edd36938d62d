/*
 * Reads the server's book and rule lists for the filter makers: each wanted reserved id's name is
 * compared with the fixed text of that id, and the new order is taken from the largest order
 * listed.
 */
#include "filter_requests.h"

#include <QJsonObject>
#include <algorithm>
#include <limits>

#include "console_log.h"

namespace filter_requests {

namespace {

// Any id other than kThisComputer gets the other computers' name.
QString ReservedName(int id) {
    return id == kThisComputer ? QStringLiteral("Мой компьютер") : QStringLiteral("Другие компьютеры");
}

}  // namespace

QString CheckReservedBooks(const QString& operation, const QJsonArray& refs, const QList<int>& ids) {
    for (const int id : ids) {
        bool found = false;
        for (const QJsonValue& book : refs) {
            const QJsonObject object = book.toObject();
            // With several books of one id, the last one listed decides.
            if (object.value("id") == QJsonValue(id))
                found = object.value("name").toString() == ReservedName(id);
        }
        if (!found) {
            const QString error =
                QStringLiteral("Адресный справочник %1 должен называться «%2»: фильтр не создан")
                    .arg(id)
                    .arg(ReservedName(id));
            qCWarning(lcConsoleObjects).noquote() << operation + ": " + error;
            return error;
        }
    }
    return QString();
}

int NextUserFilterOrder(const QJsonArray& rules) {
    qint64 order = 0;
    // Counted in qint64 so that an order of INT_MAX plus one does not overflow; orders 0, 3, 3
    // give 4.
    for (const QJsonValue& rule : rules)
        order = std::max<qint64>(order, rule.toObject().value("order").toInt() + qint64(1));
    // At the very end of the orders the new filter shares the last one; the server's id then puts it last.
    return int(std::min<qint64>(order, std::numeric_limits<int>::max()));
}

}  // namespace filter_requests
