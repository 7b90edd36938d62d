#pragma once

#include <QList>
#include <QString>

#include "reference_book_value.h"
#include "sql_connection.h"

// The reference books: the named items of addresses, protocols and timetables that rules and other books
// link to, and their members. Every operation runs in one transaction of the configuration connection and
// reports as DbConnection's operations do.
class RefBookStore {
  public:
    // `connection` is the configuration connection that the other stores share.
    explicit RefBookStore(sql_connection_t& connection);
    RefBookStore(const RefBookStore&) = delete;
    RefBookStore& operator=(const RefBookStore&) = delete;

    // Appends the named (visible) items, ascending by id: of item type `itemtype` unless it is negative,
    // and, for a non-empty filter, only those whose name or value contains it (as RuleStore::GetRules'
    // search).
    bool GetRootRefBooks(QList<ReferenceBookValue>& list, const QString& filter, int itemtype);
    // Appends the items that links of type `linkType` (any type when negative) lead to from `parentId`,
    // ascending by id. The number means a book or a rule only together with the link type.
    bool GetChildRefBooks(QList<ReferenceBookValue>& list, int parentId, int linkType);
    // Appends the members of book `bookId` through the book's own link types, those of its item type:
    // included ones to `content`, excluded ones to `exceptions`, ascending by id. Links of a rule with
    // the same number are never taken for members. An id that no item has lists nothing.
    bool GetRefBookMembers(int bookId, QList<ReferenceBookValue>& content,
                           QList<ReferenceBookValue>& exceptions);
    // See configuration_writer_t::AddRefBook.
    int AddRefBook(const ReferenceBookValue& item, bool newId);
    // Sets the name and value of the item with the item's id; its type and visibility never change.
    // False for an id that no item has.
    bool EditRefBook(const ReferenceBookValue& item);
    // Deletes the item, every link that leads to it and its own member links (book link types only:
    // links of a rule with the same number stay); `name` receives its name. False, with nothing
    // deleted and `name` untouched, for an id that no item has.
    bool DelRefBook(int id, QString& name);
    // Deletes every hidden item that no link leads to any more.
    bool DelUnvisibleRefBook();

  private:
    sql_connection_t& connection_;
};
