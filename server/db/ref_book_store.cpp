/*
 * Provides reference-book operations over a configuration connection that the store only
 * references, so that connection must outlive it. Each method runs one transaction through
 * connection_.Run. Reads build their SQL before entering the transaction, and writes delegate to
 * configuration_writer_t, committing only when the writer reports success.
 */
#include "ref_book_store.h"

#include <QDebug>
#include <QSqlQuery>
#include <QVariant>

#include "configuration_writer.h"
#include "ref_book_rows.h"
#include "reference_item_types.h"
#include "sql_query.h"

namespace {

using Access = transaction_wrapper_t::Access;

}  // namespace

RefBookStore::RefBookStore(sql_connection_t& connection) : connection_(connection) {}

// Only visible items are listed, which excludes the hidden items created as members.
bool RefBookStore::GetRootRefBooks(QList<ReferenceBookValue>& list, const QString& filter, int itemtype) {
    QString statement =
        QStringLiteral("SELECT ") + ref_book_rows::kColumns + "\nFROM referencebook R\nWHERE R.visible = 1";
    QVariantList values;
    if (!filter.isEmpty()) {
        statement += " and (R.name LIKE ? ESCAPE '\\' OR R.value LIKE ? ESCAPE '\\')";
        // The same pattern is bound for both the name and the value placeholder.
        const QString pattern = sql::ContainsPattern(filter);
        values << pattern << pattern;
    }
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
        if (!sql::Ended(query)) return false;
        transaction.commit_changes(true);
        return true;
    });
}

bool RefBookStore::GetChildRefBooks(QList<ReferenceBookValue>& list, int parentId, int linkType) {
    return connection_.Run(Access::kRead, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        if (!ref_book_rows::AppendChildren(db, list, parentId, linkType)) return false;
        transaction.commit_changes(true);
        return true;
    });
}

bool RefBookStore::GetRefBookMembers(int bookId, QList<ReferenceBookValue>& content,
                                     QList<ReferenceBookValue>& exceptions) {
    // An id that FindRefBook does not find still commits and returns true, with nothing appended.
    return connection_.Run(Access::kRead, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        configuration_writer_t reader(db);
        bool found = false;
        ReferenceBookValue book;
        if (!reader.FindRefBook(bookId, found, book)) return false;
        if (found && !reader.GetRefBookMembers(book, content, exceptions)) return false;
        transaction.commit_changes(true);
        return true;
    });
}

// Returns the writer's id, or -1; an id below 0 is never committed.
int RefBookStore::AddRefBook(const ReferenceBookValue& item, bool newId) {
    return connection_.Run(Access::kWrite, -1, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        const int id = configuration_writer_t(db).AddRefBook(item, newId);
        transaction.commit_changes(id >= 0);
        return id;
    });
}

// The result of EditRefBook decides both the commit and the return value.
bool RefBookStore::EditRefBook(const ReferenceBookValue& item) {
    return connection_.Run(Access::kWrite, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        const bool edited = configuration_writer_t(db).EditRefBook(item);
        transaction.commit_changes(edited);
        return edited;
    });
}

// The transaction is committed only when the writer reports the item deleted.
bool RefBookStore::DelRefBook(int id, QString& name) {
    return connection_.Run(Access::kWrite, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        const bool deleted = configuration_writer_t(db).DelRefBook(id, name);
        transaction.commit_changes(deleted);
        return deleted;
    });
}

// Visible items are kept even when nothing links to them; only hidden items that are no link's
// destination are removed.
bool RefBookStore::DelUnvisibleRefBook() {
    return connection_.Run(Access::kWrite, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        QSqlQuery query = sql::NewQuery(db);
        if (!sql::Exec(query, QStringLiteral("delete from referencebook\n"
                                             "where referencebook.id not in (select links.dst from links)\n"
                                             "and referencebook.visible = 0;")))
            return false;
        transaction.commit_changes(true);
        return true;
    });
}
