#include "book_ref_protocol_model.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "filter_requests.h"
#include "item_values.h"
#include "reference_book_value.h"
#include "server_call.h"

namespace {

// A refusal of the console's own, logged where it is decided.
QString Refusal(const QString& operation, const QString& text) {
    qWarning().noquote() << operation + ": " + text;
    return text;
}

QJsonObject PortItem(const QString& name, const QString& value, bool visible) {
    return {{"id", -1},
            {"name", name},
            {"value", value},
            {"type", item_values::kProtocols},
            {"visible", visible}};
}

bool IsWholeNumber(const QJsonValue& value, int low, int high) {
    const int number = value.toInt(low - 1);
    return value.isDouble() && number >= low && number <= high;
}

}  // namespace

BookRefProtocolModel::BookRefProtocolModel(QObject* parent)
    : BaseBookReferenceModel(item_values::kProtocols, parent) {
    FillData();
}

bool BookRefProtocolModel::checkPort(const QString& text) const {
    return item_values::PortRange(text).has_value();
}

QString BookRefProtocolModel::hideProtocolPart(const QString& json) {
    const QString operation = QStringLiteral("hideProtocolPart");
    const QJsonValue port = QJsonDocument::fromJson(json.toUtf8()).object().value("port");
    // A reversed or three-part range is no port to the engine: the filter would not be loaded.
    const std::optional<QString> ports = item_values::PortRange(port.toString());
    if (!ports) {
        Finish(
            Refusal(operation, QStringLiteral("Неверный порт или диапазон портов: %1").arg(port.toString())));
        return QString();
    }
    const QString name = QStringLiteral("Порт ") + *ports;
    const QString tcp = QStringLiteral("TCP.any:") + *ports;
    const QString udp = QStringLiteral("UDP.any:") + *ports;
    QJsonObject book = PortItem(name, tcp, true);
    book.insert("content", QJsonArray{PortItem(tcp, tcp, false), PortItem(udp, udp, false)});
    book.insert("exceptions", QJsonArray());
    const server_answer_t added = server_call::Send(operation, "refbooks", "add", book);
    const int id = added.answer.value("id").toInt(-1);
    if (!added.Done() || id < 0) {
        Finish(added.Done() ? Refusal(operation, QString::fromLatin1(server_call::kUnreadableAnswer))
                            : added.error);
        return QString();
    }
    Finish(QString());
    const QJsonObject protocol{{"id", id}, {"name", name}, {"type", item_values::kProtocols}, {"value", tcp}};
    return QString::fromUtf8(QJsonDocument(protocol).toJson(QJsonDocument::Indented));
}

QString BookRefProtocolModel::hideProtocol(const QString& json) {
    const QString error = HideProtocol(json);
    const QString listError = Refresh();
    return Finish(error.isEmpty() ? listError : error);
}

QString BookRefProtocolModel::HideProtocol(const QString& json) {
    const QString operation = QStringLiteral("hideProtocol");
    const QJsonObject input = QJsonDocument::fromJson(json.toUtf8()).object();
    const QString action = input.value("action").toString().toUpper();
    const QString name = input.value("name").toString();
    const QJsonValue fwmode = input.value("fwmode");
    // Without its protocol the filter would drop everything the other computers send.
    const std::optional<ReferenceBookValue> protocol = PickedItemFromJson(input.value("protocol"));
    QJsonArray timetables;
    bool timetablesRead = input.value("timetables").isArray() || input.value("timetables").isUndefined();
    for (const QJsonValue& value : input.value("timetables").toArray()) {
        const std::optional<ReferenceBookValue> timetable = PickedItemFromJson(value);
        timetablesRead = timetablesRead && timetable;
        if (timetable)
            timetables.append(QJsonObject{{"id", timetable->id}, {"type", item_values::kTimetables}});
    }
    if ((action != QLatin1String("DROP") && action != QLatin1String("ACCEPT") &&
         action != QLatin1String("LOG")) ||
        !item_values::IsName(name) || !IsWholeNumber(fwmode, 0, 2) || !protocol || !timetablesRead)
        return Refusal(operation, QStringLiteral("Неверные данные фильтра"));

    QString error = filter_requests::CheckReservedBooks(
        operation, {filter_requests::kOtherComputers, filter_requests::kThisComputer});
    if (!error.isEmpty()) return error;
    const std::optional<int> order = filter_requests::NextUserFilterOrder(operation, fwmode.toInt(), error);
    if (!order) return error;
    const QJsonObject rule{
        {"id", -1},
        {"action", action},
        {"name", name},
        {"enabled", true},
        {"fwmode", fwmode.toInt()},
        {"fwtype", filter_requests::kUserFilters},
        {"order", *order},
        {"src", QJsonArray{QJsonObject{{"id", filter_requests::kOtherComputers},
                                       {"type", item_values::kAddresses}}}},
        {"dst",
         QJsonArray{QJsonObject{{"id", filter_requests::kThisComputer}, {"type", item_values::kAddresses}}}},
        {"protocol", QJsonArray{QJsonObject{{"id", protocol->id}, {"type", item_values::kProtocols}}}},
        {"timetable", timetables}};
    const server_answer_t added = server_call::Send(operation, "rules", "add", rule);
    if (!added.Done()) return added.error;
    // A hidden port that waits for some later "apply" is not hidden.
    const server_answer_t applied = server_call::Send(operation, "rules", "apply", QJsonObject());
    return applied.Done() ? QString() : applied.error;
}
