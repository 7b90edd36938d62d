#pragma once

#include <QList>

#include "reference_book_value.h"

class QSqlDatabase;
class QSqlQuery;

// Reading reference-book items, inside a transaction that the caller holds.
namespace ref_book_rows {

// The columns of an item, in the order Read expects them, from "referencebook R".
inline constexpr const char* kColumns = "R.id,\nR.name,\nR.value,\nR.itemtype,\nR.visible";

// The item whose kColumns start at column `first`; its content and exceptions stay empty.
ReferenceBookValue Read(const QSqlQuery& query, int first);

// Appends the items that links of type `linkType` (any type when negative) lead to from `parentId`,
// ascending by id; an item linked twice is listed twice.
bool AppendChildren(QSqlDatabase& db, QList<ReferenceBookValue>& list, int parentId, int linkType);

}  // namespace ref_book_rows
