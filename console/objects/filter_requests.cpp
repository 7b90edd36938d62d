#include "filter_requests.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <limits>

#include "server_call.h"

namespace filter_requests {

namespace {

QString ReservedName(int id) {
    return id == kThisComputer ? QStringLiteral("Мой компьютер") : QStringLiteral("Другие компьютеры");
}

}  // namespace

QString CheckReservedBooks(const QString& operation, const QList<int>& ids) {
    const server_answer_t listed = server_call::Send(operation, "refbooks", "list", {{"type", 0}});
    if (!listed.Done()) return listed.error;
    for (const int id : ids) {
        bool found = false;
        for (const QJsonValue& book : listed.answer.value("refs").toArray()) {
            const QJsonObject object = book.toObject();
            if (object.value("id") == QJsonValue(id))
                found = object.value("name").toString() == ReservedName(id);
        }
        if (!found) {
            const QString error =
                QStringLiteral("Адресный справочник %1 должен называться «%2»: фильтр не создан")
                    .arg(id)
                    .arg(ReservedName(id));
            qWarning().noquote() << operation + ": " + error;
            return error;
        }
    }
    return QString();
}

std::optional<int> NextUserFilterOrder(const QString& operation, int fwmode, QString& error) {
    const server_answer_t listed =
        server_call::Send(operation, "rules", "list", {{"fwmode", fwmode}, {"fwtype", kUserFilters}});
    if (!listed.Done()) {
        error = listed.error;
        return std::nullopt;
    }
    qint64 order = 0;
    for (const QJsonValue& rule : listed.answer.value("rules").toArray())
        order = std::max<qint64>(order, rule.toObject().value("order").toInt() + qint64(1));
    // At the very end of the orders the new filter shares the last one; the server's id then puts it last.
    return int(std::min<qint64>(order, std::numeric_limits<int>::max()));
}

}  // namespace filter_requests
