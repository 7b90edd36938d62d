/*
 * Reads and changes reference books on the configuration connection, each operation in its own
 * transaction through sql_connection_t::Run. The reads build rows with ref_book_rows: kColumns and
 * Read for root lists, AppendChildren for items reached through one link type. GetRefBookMembers
 * first looks up the item type to pick the included and excluded link types. Of the writes,
 * AddRefBook calls configuration_writer_t, while EditRefBook and DelRefBook run the same
 * statements as the writer's methods, with the transaction committed here.
 */
#include <QDebug>
#include <QSqlQuery>
#include <QVariant>

#include "db_connection.h"
#include "ref_book_rows.h"
#include "reference_item_types.h"
#include "sql_query.h"

namespace {

using Access = transaction_wrapper_t::Access;

// The item type of item `id` into `itemtype`; `found` false when no item has the id.
bool FindItemType(QSqlDatabase& db, int id, bool& found, int& itemtype) {
    // Returning true with found false means no item has the id; returning false means the query
    // failed.
    QSqlQuery query = sql::NewQuery(db);
    if (!sql::Prepare(query, "SELECT itemtype FROM referencebook WHERE id = ?;")) return false;
    query.addBindValue(id);
    if (!sql::Exec(query)) return false;
    found = query.next();
    if (found) itemtype = query.value(0).toInt();
    return true;
}

}  // namespace

bool DbConnection::GetRootRefBooks(QList<ReferenceBookValue>& list, const QString& filter, int itemtype) {
    // Only visible items are listed. filter and itemtype each add a condition only when given, and
    // values collects the bound parameters in placeholder order.
    QString statement =
        QStringLiteral("SELECT ") + ref_book_rows::kColumns + "\nFROM referencebook R\nWHERE R.visible = 1";
    QVariantList values;
    if (!filter.isEmpty()) {
        // ESCAPE makes a backslash in the pattern from ContainsPattern escape the next character.
        // The same pattern is bound twice, once for name and once for value.
        statement += " and (R.name LIKE ? ESCAPE '\\' OR R.value LIKE ? ESCAPE '\\')";
        const QString pattern = sql::ContainsPattern(filter);
        values << pattern << pattern;
    }
    // A negative itemtype, such as -1, lists items of every type.
    if (itemtype >= 0) {
        statement += " and R.itemtype = ?";
        values << itemtype;
    }
    statement += " ORDER BY R.id ASC;";
    return connection_.Run(Access::kRead, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        QSqlQuery query = sql::NewQuery(db);
        if (!sql::Prepare(query, statement)) return false;
        sql::Bind(query, values);
        if (!sql::Exec(query)) return false;
        while (query.next()) list.append(ref_book_rows::Read(query, 0));
        transaction.commit_changes(true);
        return true;
    });
}

bool DbConnection::GetChildRefBooks(QList<ReferenceBookValue>& list, int parentId, int linkType) {
    return connection_.Run(Access::kRead, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        // AppendChildren collects the items reached from parentId through the caller's link type.
        if (!ref_book_rows::AppendChildren(db, list, parentId, linkType)) return false;
        transaction.commit_changes(true);
        return true;
    });
}

bool DbConnection::GetRefBookMembers(int bookId, QList<ReferenceBookValue>& content,
                                     QList<ReferenceBookValue>& exceptions) {
    return connection_.Run(Access::kRead, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        bool found = false;
        int itemtype = -1;
        // An unknown id leaves both lists unchanged and returns true. A known id whose item type
        // has no link types is warned about and also returns true.
        if (!FindItemType(db, bookId, found, itemtype)) return false;
        const int included = IncludedLinkType(itemtype);
        const int excluded = ExcludedLinkType(itemtype);
        if (found && included < 0) qWarning() << "Unknown item type" << itemtype << "of item" << bookId;
        if (found && included >= 0 &&
            (!ref_book_rows::AppendChildren(db, content, bookId, included) ||
             !ref_book_rows::AppendChildren(db, exceptions, bookId, excluded)))
            return false;
        transaction.commit_changes(true);
        return true;
    });
}

int DbConnection::AddRefBook(const ReferenceBookValue& item, bool newId) {
    // -1 is both Run's failure value and the writer's, so a commit happens only when an id came
    // back.
    return connection_.Run(Access::kWrite, -1, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        const int id = configuration_writer_t(db).AddRefBook(item, newId);
        transaction.commit_changes(id >= 0);
        return id;
    });
}

bool DbConnection::EditRefBook(const ReferenceBookValue& item) {
    return connection_.Run(Access::kWrite, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        QSqlQuery query = sql::NewQuery(db);
        if (!sql::Prepare(query, "update referencebook\nset name = ?, value = ? where id = ?;")) return false;
        sql::Bind(query, {sql::Text(item.name), sql::Text(item.value), item.id});
        if (!sql::Exec(query)) return false;
        // Zero affected rows means no item has the id, so nothing is committed.
        if (query.numRowsAffected() == 0) {
            qWarning() << "No reference-book item with id" << item.id;
            return false;
        }
        transaction.commit_changes(true);
        return true;
    });
}

bool DbConnection::DelRefBook(int id, QString& name) {
    return connection_.Run(Access::kWrite, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        QSqlQuery item = sql::NewQuery(db);
        if (!sql::Prepare(item, "SELECT name FROM referencebook where id = :ID")) return false;
        item.bindValue(QStringLiteral(":ID"), id);
        if (!sql::Exec(item)) return false;
        if (!item.next()) {
            qWarning() << "No reference-book item with id" << id;
            return false;
        }
        // name is set before the deletes run, so after a later failure it already holds the name
        // even though nothing was deleted.
        name = item.value(0).toString();
        item.finish();

        QSqlQuery row = sql::NewQuery(db);
        if (!sql::Prepare(row, "delete from referencebook where id = ?")) return false;
        row.addBindValue(id);
        if (!sql::Exec(row)) return false;
        // Its own member links only: a rule with the same number keeps its links.
        QSqlQuery links = sql::NewQuery(db);
        // dst = ? removes links into the item from any rule or book; the src part removes only its
        // own member links.
        if (!sql::Prepare(links,
                          QStringLiteral("delete from links where dst = ? or (src = ? and linktype in (%1))")
                              .arg(QLatin1String(kBookLinkTypesSql))))
            return false;
        sql::Bind(links, {id, id});
        if (!sql::Exec(links)) return false;
        transaction.commit_changes(true);
        return true;
    });
}

bool DbConnection::DelUnvisibleRefBook() {
    return connection_.Run(Access::kWrite, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        QSqlQuery query = sql::NewQuery(db);
        // Deletes hidden items that no link points to; a hidden item that is still the destination
        // of any link stays.
        if (!sql::Exec(query, QStringLiteral("delete from referencebook\n"
                                             "where referencebook.id not in (select links.dst from links)\n"
                                             "and referencebook.visible = 0;")))
            return false;
        transaction.commit_changes(true);
        return true;
    });
}
