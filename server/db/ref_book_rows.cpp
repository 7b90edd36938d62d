/*
 * Reads reference-book rows into ReferenceBookValue. Read expects the kColumns layout starting at
 * a given column, and AppendChildren joins links to referencebook and reads each row through Read.
 */
#include "ref_book_rows.h"

#include <QSqlQuery>
#include <QVariant>

#include "sql_query.h"

namespace ref_book_rows {

// `first` is the column where kColumns begins; FillRuleItems passes 2 because src and linktype
// come first. visible is true for any nonzero value.
ReferenceBookValue Read(const QSqlQuery& query, int first) {
    ReferenceBookValue item;
    item.id = query.value(first).toInt();
    item.name = query.value(first + 1).toString();
    item.value = query.value(first + 2).toString();
    item.itemtype = query.value(first + 3).toInt();
    item.visible = query.value(first + 4).toInt() != 0;
    return item;
}

bool AppendChildren(QSqlDatabase& db, QList<ReferenceBookValue>& list, int parentId, int linkType) {
    QString statement = QStringLiteral("SELECT ") + kColumns +
                        "\nFROM referencebook R, links L\nWHERE L.src = ?\n and L.dst = R.id\n";
    QVariantList values{parentId};
    // A negative linkType adds no type condition, so links of every type from parentId are
    // followed.
    if (linkType >= 0) {
        statement += " and L.linktype = ?\n";
        values << linkType;
    }
    statement += "ORDER BY R.id ASC;";
    QSqlQuery query = sql::NewQuery(db);
    if (!sql::Prepare(query, statement)) return false;
    sql::Bind(query, values);
    if (!sql::Exec(query)) return false;
    while (query.next()) list.append(Read(query, 0));
    // The result depends on sql::Ended, not only on the loop having run.
    return sql::Ended(query);
}

}  // namespace ref_book_rows
