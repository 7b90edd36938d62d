/*
 * Hides a port in two exchanges with the server that a screen runs one after the other.
 * hideProtocolPart stores a protocol book for the port, holding one TCP item and one UDP item, and
 * answers with that book. hideProtocol turns the picked book into a user filter that drops what
 * other computers send to this one. It checks the two reserved address books, reads the mode's
 * user filters to find the next order, adds the rule and applies the rule set, sending each
 * request only from the answer to the one before. Each call ends in a single done lambda that
 * emits its signal with what Finish makes of the error text.
 */
#include "book_ref_protocol_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "console_log.h"
#include "console_reference_book_value.h"
#include "filter_requests.h"
#include "item_values.h"
#include "pending_requests.h"
#include "rule_action.h"
#include "server_call.h"

namespace {

// A refusal of the console's own, logged where it is decided.
QString Refusal(const QString& operation, const QString& text) {
    // Logs "operation: text", for example "hideProtocol: Неверные данные фильтра", and returns
    // only the text so that the caller can hand it on as the refusal.
    qCWarning(lcConsoleModels).noquote() << operation + ": " + text;
    return text;
}

// The id -1 marks an item that is not stored yet. The book itself is visible, while its two items
// are passed with visible set to false.
QJsonObject PortItem(const QString& name, const QString& value, bool visible) {
    return {{"id", -1},
            {"name", name},
            {"value", value},
            {"type", item_values::kProtocols},
            {"visible", visible}};
}

bool IsWholeNumber(const QJsonValue& value, int low, int high) {
    // The default low - 1 lies outside the range, so a value that toInt cannot read as a whole
    // number fails the range check. isDouble rules out strings, so fwmode 1 passes while "1", 1.5
    // and 3 all fail.
    const int number = value.toInt(low - 1);
    return value.isDouble() && number >= low && number <= high;
}

}  // namespace

BookRefProtocolModel::BookRefProtocolModel(QObject* parent)
    : BaseBookReferenceModel(item_values::kProtocols, parent) {
    FillData();
}

bool BookRefProtocolModel::checkPort(const QString& text) const {
    // This is the same PortRange check that hideProtocolPart applies, so a port that the screen
    // accepts is also one that the request accepts.
    return item_values::PortRange(text).has_value();
}

void BookRefProtocolModel::hideProtocolPart(const QString& json) {
    const QString operation = QStringLiteral("hideProtocolPart");
    // Each path below reaches this lambda exactly once, so each call emits hideProtocolPartDone
    // once.
    const auto done = [this](const QString& protocol, const QString& error) {
        emit hideProtocolPartDone(protocol, Finish(error));
    };
    // Only a string "port" is read: a number such as 80 reads as an empty text here.
    const QJsonValue port = QJsonDocument::fromJson(json.toUtf8()).object().value("port");
    // A reversed or three-part range is no port to the engine: the filter would not be loaded.
    const std::optional<QString> ports = item_values::PortRange(port.toString());
    if (!ports) {
        done(
            QString(),
            Refusal(operation, QStringLiteral("Неверный порт или диапазон портов: %1").arg(port.toString())));
        return;
    }
    // The book's name, the TCP item and the UDP item all carry the same range text that PortRange
    // gives back.
    const QString name = QStringLiteral("Порт ") + *ports;
    const QString tcp = QStringLiteral("TCP.any:") + *ports;
    const QString udp = QStringLiteral("UDP.any:") + *ports;
    QJsonObject book = PortItem(name, tcp, true);
    // Each item's name equals its value.
    book.insert("content", QJsonArray{PortItem(tcp, tcp, false), PortItem(udp, udp, false)});
    book.insert("exceptions", QJsonArray());
    Requests()->Post(
        operation, "refbooks", "add", book, [this, operation, name, tcp, done](const server_answer_t& added) {
            const int id = added.answer.value("id").toInt(-1);
            // A stored book must come back with a non-negative id. A successful answer without one
            // is refused as unreadable, while a failed call passes the server's error on unlogged.
            if (!added.Done() || id < 0) {
                done(QString(), added.Done()
                                    ? Refusal(operation, QString::fromLatin1(server_call::kUnreadableAnswer))
                                    : added.error);
                return;
            }
            // The new book shows beside what is staged.
            refresh();
            // This object has the shape that PickedItemFromJson reads in HidingRule: an object
            // with a whole, non-negative id.
            const QJsonObject protocol{
                {"id", id}, {"name", name}, {"type", item_values::kProtocols}, {"value", tcp}};
            done(QString::fromUtf8(QJsonDocument(protocol).toJson(QJsonDocument::Indented)), QString());
        });
}

std::optional<rule_record_t> BookRefProtocolModel::HidingRule(const QString& json, QString& error) const {
    const QJsonObject input = QJsonDocument::fromJson(json.toUtf8()).object();
    // The action is upper-cased before the check, so "drop" and "DROP" are read alike.
    const QString action = input.value("action").toString().toUpper();
    const QString name = input.value("name").toString();
    const QJsonValue fwmode = input.value("fwmode");
    // Without its protocol the filter would drop everything the other computers send.
    const std::optional<ReferenceBookValue> protocol = PickedItemFromJson(input.value("protocol"));
    QList<rule_item_t> timetables;
    // The "timetable" key may be absent or an array, and anything else refuses the rule. Inside
    // the array, a single element that is not a picked item refuses the whole rule.
    bool timetablesRead = input.value("timetable").isArray() || input.value("timetable").isUndefined();
    for (const QJsonValue& value : input.value("timetable").toArray()) {
        const std::optional<ReferenceBookValue> timetable = PickedItemFromJson(value);
        timetablesRead = timetablesRead && timetable;
        if (timetable) timetables.append(rule_record::Reference(timetable->id, item_values::kTimetables));
    }
    // Every check is made at once and ends in one message, so the refusal does not say which field
    // failed.
    if (!rule_action::IsStoredWord(action.toStdString()) || !item_values::IsName(name) ||
        !IsWholeNumber(fwmode, 0, 2) || !protocol || !timetablesRead) {
        error = Refusal(QStringLiteral("hideProtocol"), QStringLiteral("Неверные данные фильтра"));
        return std::nullopt;
    }
    rule_record_t rule;
    rule.action = action;
    rule.name = name;
    rule.enabled = true;
    // The order is left unset here: hideProtocol sets it from the rules already listed.
    rule.fwmode = fwmode.toInt();
    rule.fwtype = filter_requests::kUserFilters;
    // Source and destination are fixed to the two reserved address books, whose presence
    // hideProtocol checks before adding.
    rule.src = {rule_record::Reference(filter_requests::kOtherComputers, item_values::kAddresses)};
    rule.dst = {rule_record::Reference(filter_requests::kThisComputer, item_values::kAddresses)};
    rule.protocol = {rule_record::Reference(protocol->id, item_values::kProtocols)};
    rule.timetable = timetables;
    return rule;
}

void BookRefProtocolModel::hideProtocol(const QString& json) {
    const QString operation = QStringLiteral("hideProtocol");
    QString error;
    const std::optional<rule_record_t> rule = HidingRule(json, error);
    // When the rule is refused, hideProtocolDone carries -1 as its mode.
    const int fwmode = rule ? rule->fwmode : -1;
    const auto done = [this, fwmode](const QString& error) { emit hideProtocolDone(fwmode, Finish(error)); };
    if (!rule) {
        done(error);
        return;
    }
    // Each step is sent once the one before has been answered: the next depends on it.
    Requests()->Post(
        operation, "refbooks", "list", {{"type", item_values::kAddresses}},
        [=](const server_answer_t& books) {
            if (!books.Done()) {
                done(books.error);
                return;
            }
            // A non-empty text from CheckReservedBooks is the refusal itself and is passed on as
            // it stands.
            const QString reserved = filter_requests::CheckReservedBooks(
                operation, books.answer.value("refs").toArray(),
                {filter_requests::kOtherComputers, filter_requests::kThisComputer});
            if (!reserved.isEmpty()) {
                done(reserved);
                return;
            }
            Requests()->Post(
                operation, "rules", "list", {{"fwmode", fwmode}, {"fwtype", filter_requests::kUserFilters}},
                [=](const server_answer_t& rules) {
                    if (!rules.Done()) {
                        done(rules.error);
                        return;
                    }
                    // The captured rule is const inside the copying lambda, so the order is set on
                    // a copy.
                    rule_record_t ordered = *rule;
                    ordered.order =
                        filter_requests::NextUserFilterOrder(rules.answer.value("rules").toArray());
                    Requests()->Post(operation, "rules", "add", rule_record::ToJson(ordered),
                                     [=](const server_answer_t& added) {
                                         if (!added.Done()) {
                                             done(added.error);
                                             return;
                                         }
                                         // A hidden port that waits for some later "apply" is not hidden.
                                         Requests()->Post(
                                             operation, "rules", "apply", QJsonObject(),
                                             [=](const server_answer_t& applied) { done(applied.error); });
                                     });
                });
        });
}
