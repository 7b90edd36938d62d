/*
 * Converts ReferenceBookValue to and from the server's JSON. Reading keeps only the id, name,
 * value and type; writing sends the value with its mask. The request form of a book flattens its
 * items, and PickedItemFromJson checks the ids of the items that screens pass in.
 */
#include "console_reference_book_value.h"

#include <QJsonArray>

namespace {

QJsonArray ItemsToJson(const QList<ReferenceBookValue>& items) {
    QJsonArray array;
    for (const ReferenceBookValue& item : items) array.append(RefBookToJson(item, true));
    return array;
}

}  // namespace

QString ReferenceBookValue::StoredValue() const {
    // With mask 3, the value "x" is stored as "x[3]"; with a mask of 0 or below, the value goes as
    // it is.
    return mask >= 1 ? value + '[' + QString::number(mask) + ']' : value;
}

ReferenceBookValue RefBookFromJson(const QJsonObject& object) {
    ReferenceBookValue item;
    // Content, exceptions, visible and mask are not read, so they keep their defaults.
    item.id = object.value("id").toInt();
    item.name = object.value("name").toString();
    item.value = object.value("value").toString();
    item.itemtype = object.value("type").toInt();
    return item;
}

QJsonObject RefBookToJson(const ReferenceBookValue& item, bool withMembers) {
    QJsonObject object{{"id", item.id},
                       {"name", item.name},
                       {"value", item.StoredValue()},
                       {"type", item.itemtype},
                       {"visible", item.visible}};
    if (withMembers) {
        object.insert("content", ItemsToJson(item.content));
        object.insert("exceptions", ItemsToJson(item.exceptions));
    }
    return object;
}

QJsonObject BookRequestObject(const ReferenceBookValue& book, int id) {
    QJsonObject object = RefBookToJson(book, false);
    // The id is replaced by the one the request stores under, and visible is forced to true.
    object.insert("id", id);
    object.insert("visible", true);
    QJsonArray content;
    for (const ReferenceBookValue& item : book.content) content.append(RefBookToJson(item, false));
    QJsonArray exceptions;
    for (const ReferenceBookValue& item : book.exceptions) exceptions.append(RefBookToJson(item, false));
    object.insert("content", content);
    object.insert("exceptions", exceptions);
    return object;
}

std::optional<ReferenceBookValue> PickedItemFromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value("id");
    // A fractional id such as 2.5 gives toInt(-1) the value -1, which differs from 2.5 and is
    // refused. A negative id is refused too, while 7 passes.
    if (!id.isDouble() || id.toDouble() != id.toInt(-1) || id.toInt(-1) < 0) return std::nullopt;
    ReferenceBookValue item = RefBookFromJson(object);
    return item;
}
