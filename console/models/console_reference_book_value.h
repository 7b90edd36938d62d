#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// A reference book or one of its items, as the console holds it (its own variant of the server's record).
struct ReferenceBookValue {
    int id = -1;  // -1: not stored yet
    QString name;
    int itemtype = 0;  // 0 addresses, 1 protocols, 2 timetables
    QString value;
    bool visible = false;
    QList<ReferenceBookValue> content;     // included items
    QList<ReferenceBookValue> exceptions;  // excluded items
    // The intrusion-detection filter bits of a protocol item; the server gets them inside the value.
    int mask = 0;

    // The value as the server stores it: with the filter bits as "[N]" when there are any.
    QString StoredValue() const;
};

// An item as the server lists it (a book, a book's member, or an item of a rule); absent keys read as 0 or
// an empty text.
ReferenceBookValue RefBookFromJson(const QJsonObject& object);

// The item object of a request: {"id", "name", "value", "type", "visible"}, with "content" and "exceptions"
// (recursively) when `withMembers`.
QJsonObject RefBookToJson(const ReferenceBookValue& item, bool withMembers);

// The book object of a request that stores `book` under `id` (-1 for a new one): visible, its items
// without members of their own.
QJsonObject BookRequestObject(const ReferenceBookValue& book, int id);

// An item that a screen picked for a rule's list: an object naming a stored item by a whole, non-negative
// "id" (nothing else names one: the server reads anything else as 0, the book "Мой компьютер").
std::optional<ReferenceBookValue> PickedItemFromJson(const QJsonValue& value);
