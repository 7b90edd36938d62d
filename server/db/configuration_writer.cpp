/*
 * Builds and runs configuration_writer_t's SQL on a connection whose transaction the caller holds;
 * no method here begins, commits or rolls back. Each method makes fresh QSqlQuery objects through
 * sql::NewQuery, then prepares, binds and executes them, returning false or -1 at the first failed
 * step and leaving the transaction to the caller. AddRuleLinks writes a rule's links and
 * DeleteRuleLinks removes them, and EditRule chains the two to replace the links. The deleting
 * methods read the row's name before removing anything and hand it back only at the end.
 */
#include "configuration_writer.h"

#include <QSqlQuery>
#include <QVariant>

#include "ref_book_rows.h"
#include "reference_item_types.h"
#include "server_log.h"
#include "sql_query.h"

namespace {

// Removes the rule's own links (the rule link types only).
bool DeleteRuleLinks(QSqlDatabase& db, int id) {
    QSqlQuery query = sql::NewQuery(db);
    // Limiting the delete to kRuleLinkTypesSql keeps book member links whose source number equals
    // this rule id, since rule and book ids share the links table.
    if (!sql::Prepare(query, QStringLiteral("DELETE FROM links where src = ? and linktype in (%1)")
                                 .arg(QLatin1String(kRuleLinkTypesSql))))
        return false;
    query.addBindValue(id);
    return sql::Exec(query);
}

}  // namespace

int configuration_writer_t::AddRefBook(const ReferenceBookValue& item, bool newId) {
    // ownId selects the statement with an explicit id column. With newId false and id 3 the item
    // is stored under 3; with newId true, or with id -1, the id column is left out and the stored
    // id is read back through lastInsertId.
    const bool ownId = !newId && item.id >= 0;
    QSqlQuery query = sql::NewQuery(db_);
    if (!sql::Prepare(query, ownId ? "INSERT INTO referencebook(id,name,value,itemtype,visible)\n"
                                     "values(?,?,?,?,?);"
                                   : "INSERT INTO referencebook(name,value,itemtype,visible)\n"
                                     "values(?,?,?,?);"))
        return -1;
    if (ownId) query.addBindValue(item.id);
    query.addBindValue(sql::Text(item.name));
    query.addBindValue(sql::Text(item.value));
    query.addBindValue(item.itemtype);
    query.addBindValue(item.visible);
    if (!sql::Exec(query)) return -1;
    return query.lastInsertId().toInt();
}

bool configuration_writer_t::AddLink(int src, int dst, int linktype) {
    // Rule and book ids overlap: a link of another type between the same numbers is another link.
    QSqlQuery query = sql::NewQuery(db_);
    // The NOT EXISTS guard means repeated calls with the same triple store only one row. The six
    // placeholders are the triple twice, bound in that order below.
    if (!sql::Prepare(query,
                      "INSERT INTO links(src,dst,linktype)\n"
                      "SELECT ?,?,? WHERE NOT EXISTS\n"
                      "(SELECT 1 FROM links L WHERE L.src = ? and L.dst = ? and L.linktype = ?);"))
        return false;
    sql::Bind(query, {src, dst, linktype, src, dst, linktype});
    return sql::Exec(query);
}

int configuration_writer_t::AddRule(const AdvancedRuleValue& rule) {
    // There is no newId switch here: any id of 0 or more is inserted as given.
    const bool ownId = rule.id >= 0;
    QSqlQuery query = sql::NewQuery(db_);
    if (!sql::Prepare(query, ownId ? "INSERT INTO rules (id,action,name,enabled,fwmode,fwtype,[order])\n"
                                     "values(?,?,?,?,?,?,?);"
                                   : "INSERT INTO rules (action,name,enabled,fwmode,fwtype,[order])\n"
                                     "values(?,?,?,?,?,?);"))
        return -1;
    if (ownId) query.addBindValue(rule.id);
    sql::Bind(query, {sql::Text(rule.action), sql::Text(rule.name), rule.enabled, rule.fwmode, rule.fwtype,
                      rule.order});
    if (!sql::Exec(query)) return -1;
    const int id = query.lastInsertId().toInt();
    // The links use the id actually stored, so an id chosen by the database also gets its links.
    // If the links fail, the rule row stays written until the caller's transaction rolls back.
    return AddRuleLinks(id, rule) ? id : -1;
}

bool configuration_writer_t::SetNetMode(NetModeType mode) {
    // The check runs before any statement, so a refused mode touches no row.
    if (!IsValidNetMode(mode)) {
        qCWarning(lcServerDb) << "Invalid network mode refused:" << int(mode);
        return false;
    }
    QSqlQuery query = sql::NewQuery(db_);
    // Success depends only on the statement running; an update that matches no row still returns
    // true.
    if (!sql::Prepare(query, "update settings\nset value = ? where name = 'net_mode';")) return false;
    query.addBindValue(int(mode));
    return sql::Exec(query);
}

bool configuration_writer_t::FindRefBook(int id, bool& found, ReferenceBookValue& item) {
    QSqlQuery query = sql::NewQuery(db_);
    if (!sql::Prepare(query, QStringLiteral("SELECT ") + ref_book_rows::kColumns +
                                 "\nFROM referencebook R WHERE R.id = ?;"))
        return false;
    query.addBindValue(id);
    if (!sql::Exec(query)) return false;
    // found comes from next(). When no row came back, sql::Ended separates an empty result, which
    // returns true with found false, from a read that failed.
    found = query.next();
    if (found) item = ref_book_rows::Read(query, 0);
    return found || sql::Ended(query);
}

bool configuration_writer_t::IsLinked(int id, bool& linked) {
    QSqlQuery query = sql::NewQuery(db_);
    if (!sql::Prepare(query, "SELECT EXISTS (SELECT 1 FROM links L\nwhere L.dst = ?);")) return false;
    query.addBindValue(id);
    if (!sql::Exec(query) || !query.next()) return false;
    // EXISTS always yields exactly one row holding 0 or 1, so a missing row can only mean a failed
    // query.
    linked = query.value(0).toInt() != 0;
    return true;
}

bool configuration_writer_t::GetRefBookMembers(const ReferenceBookValue& book,
                                               QList<ReferenceBookValue>& content,
                                               QList<ReferenceBookValue>& exceptions) {
    const int included = IncludedLinkType(book.itemtype);
    // An item type without an included link type is logged and treated as a book without members:
    // both lists stay as they were and the result is true.
    if (included < 0) {
        qCWarning(lcServerDb) << "Unknown item type" << book.itemtype << "of item" << book.id;
        return true;
    }
    return ref_book_rows::AppendChildren(db_, content, book.id, included) &&
           ref_book_rows::AppendChildren(db_, exceptions, book.id, ExcludedLinkType(book.itemtype));
}

bool configuration_writer_t::DeleteMemberLinks(int bookId, int itemtype) {
    const int included = IncludedLinkType(itemtype);
    // An unknown item type has no member links, so nothing is deleted and true is returned.
    if (included < 0) return true;
    QSqlQuery query = sql::NewQuery(db_);
    // One statement removes both the included and the excluded link types, so content and
    // exceptions go together.
    if (!sql::Prepare(query, "DELETE FROM links WHERE src = ? and linktype in (?, ?);")) return false;
    sql::Bind(query, {bookId, included, ExcludedLinkType(itemtype)});
    return sql::Exec(query);
}

bool configuration_writer_t::EditRefBook(const ReferenceBookValue& item) {
    QSqlQuery query = sql::NewQuery(db_);
    if (!sql::Prepare(query, "update referencebook\nset name = ?, value = ? where id = ?;")) return false;
    sql::Bind(query, {sql::Text(item.name), sql::Text(item.value), item.id});
    if (!sql::Exec(query)) return false;
    // Zero affected rows means no row has this id. This is reported as a failure so that a missing
    // item is not taken for a saved edit.
    if (query.numRowsAffected() == 0) {
        qCWarning(lcServerDb) << "No reference-book item with id" << item.id;
        return false;
    }
    return true;
}

bool configuration_writer_t::DelRefBook(int id, QString& name) {
    QSqlQuery item = sql::NewQuery(db_);
    if (!sql::Prepare(item, "SELECT name FROM referencebook where id = :ID")) return false;
    item.bindValue(QStringLiteral(":ID"), id);
    if (!sql::Exec(item)) return false;
    if (!item.next()) {
        qCWarning(lcServerDb) << "No reference-book item with id" << id;
        return false;
    }
    const QString found = item.value(0).toString();
    // finish ends the read before the deleting statements run on the same connection.
    item.finish();

    QSqlQuery row = sql::NewQuery(db_);
    if (!sql::Prepare(row, "delete from referencebook where id = ?")) return false;
    row.addBindValue(id);
    if (!sql::Exec(row)) return false;
    // Its own member links only: a rule with the same number keeps its links.
    QSqlQuery links = sql::NewQuery(db_);
    // dst = ? drops every link into the item, whether from rules or from other books; src = ?
    // limited to book link types removes only the item's own member links.
    if (!sql::Prepare(links,
                      QStringLiteral("delete from links where dst = ? or (src = ? and linktype in (%1))")
                          .arg(QLatin1String(kBookLinkTypesSql))))
        return false;
    sql::Bind(links, {id, id});
    if (!sql::Exec(links)) return false;
    // name is assigned only after every statement succeeded, so on failure the caller's string is
    // untouched.
    name = found;
    return true;
}

bool configuration_writer_t::EditRule(const AdvancedRuleValue& rule) {
    QSqlQuery query = sql::NewQuery(db_);
    if (!sql::Prepare(query,
                      "UPDATE rules SET action = ?, name = ?, enabled = ?, fwmode = ?, fwtype = ?,"
                      " [order] = ?\nWHERE id = ?;"))
        return false;
    sql::Bind(query, {sql::Text(rule.action), sql::Text(rule.name), rule.enabled, rule.fwmode, rule.fwtype,
                      rule.order, rule.id});
    if (!sql::Exec(query)) return false;
    if (query.numRowsAffected() == 0) {
        qCWarning(lcServerDb) << "No rule with id" << rule.id;
        return false;
    }
    // The links are replaced by deleting and then inserting; without the delete, an edited rule
    // whose lists shrank would keep its old links.
    return DeleteRuleLinks(db_, rule.id) && AddRuleLinks(rule.id, rule);
}

bool configuration_writer_t::DeleteRule(int id, QString& name) {
    QSqlQuery rule = sql::NewQuery(db_);
    if (!sql::Prepare(rule, "select name from rules where id = ?;")) return false;
    rule.addBindValue(id);
    if (!sql::Exec(rule)) return false;
    if (!rule.next()) {
        qCWarning(lcServerDb) << "No rule with id" << id;
        return false;
    }
    const QString found = rule.value(0).toString();
    rule.finish();

    QSqlQuery row = sql::NewQuery(db_);
    if (!sql::Prepare(row, "DELETE FROM rules WHERE id = ?;")) return false;
    row.addBindValue(id);
    // The rule row and its links are removed before the delobjs record is written; all three stay
    // in the caller's transaction.
    if (!sql::Exec(row) || !DeleteRuleLinks(db_, id)) return false;
    // Without its record the rule's journal rows would lose their name: no record, no deletion.
    QSqlQuery record = sql::NewQuery(db_);
    // Type 3 is the same value that ClearConfiguration writes when it records rules.
    if (!sql::Prepare(record, "insert into delobjs (id, type, name)\nvalues(?,3,?);")) return false;
    sql::Bind(record, {id, sql::Text(found)});
    if (!sql::Exec(record)) return false;
    name = found;
    return true;
}

bool configuration_writer_t::AddRuleLinks(int ruleId, const AdvancedRuleValue& rule) {
    // The order of this table is the order of the inserts: sources, destinations, protocols, then
    // timetables.
    const std::pair<const QList<ReferenceBookValue>*, int> lists[] = {
        {&rule.src, kLinkRuleSource},
        {&rule.dst, kLinkRuleDestination},
        {&rule.protocols, kLinkRuleProtocols},
        {&rule.timetables, kLinkRuleTimetables},
    };
    QSqlQuery query = sql::NewQuery(db_);
    // The statement is prepared once and executed once per item. For example, a rule with two
    // sources and one protocol runs three inserts.
    if (!sql::Prepare(query, "INSERT INTO links(linktype,src,dst) values(?,?,?)")) return false;
    for (const auto& [items, linktype] : lists) {
        for (const ReferenceBookValue& item : *items) {
            sql::Bind(query, {linktype, ruleId, item.id});
            if (!sql::Exec(query)) return false;
        }
    }
    return true;
}
