/*
 * Reads and writes firewall rules in the configuration database. SelectRules builds one FROM/WHERE
 * clause with its bound values, and GetRules uses that clause twice in the same read transaction:
 * first for the rule rows, then, through FillRuleItems, as a subquery that fetches the linked
 * reference-book items of exactly those rules in one statement. EditRule updates the row and then
 * replaces the rule's links, and DeleteRule reads the name, deletes the row and its links, and
 * writes a delobjs record. In every operation, commit_changes(true) is reached only after each
 * step has succeeded.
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

// The rules that a listing selects: "FROM rules R WHERE ..." with its bound values.
struct rule_selection_t {
    // Starts with "FROM rules R", so it can follow a SELECT list directly or sit inside "SELECT
    // R.id %3" as a subquery.
    QString fromWhere;
    // One value per "?" in fromWhere, in the order the placeholders appear.
    QVariantList values;
};

// A negative fwmode or fwtype and an empty search each drop that filter. For example, fwmode 1,
// fwtype -1 and an empty search give "FROM rules R WHERE R.deleted = 0 and R.fwmode = ?" with
// values [1].
rule_selection_t SelectRules(const QString& search, int fwmode, int fwtype) {
    // Rules with a nonzero deleted flag are never selected, and this base condition lets every
    // later filter simply begin with " and".
    rule_selection_t selection{QStringLiteral("FROM rules R\nWHERE R.deleted = 0"), {}};
    if (fwmode >= 0) {
        selection.fromWhere += " and R.fwmode = ?";
        selection.values << fwmode;
    }
    if (fwtype >= 0) {
        selection.fromWhere += " and R.fwtype = ?";
        selection.values << fwtype;
    }
    if (!search.isEmpty()) {
        // Only the items the rule links to itself: a book's members are one level further down.
        selection.fromWhere += QStringLiteral(
                                   " and (R.name LIKE ? ESCAPE '\\' OR EXISTS (SELECT 1 FROM links L\n"
                                   " JOIN referencebook B ON B.id = L.dst\n"
                                   " WHERE L.src = R.id and L.linktype in (%1)\n"
                                   " and (B.name LIKE ? ESCAPE '\\' OR B.value LIKE ? ESCAPE '\\')))")
                                   .arg(QLatin1String(kRuleLinkTypesSql));
        // The same pattern fills all three LIKE placeholders in order: the rule name, the item
        // name and the item value.
        const QString pattern = sql::ContainsPattern(search);
        selection.values << pattern << pattern << pattern;
    }
    return selection;
}

// Returns the rule's list for the given link type, or nullptr for any other type; FillRuleItems
// skips the row in that case.
QList<ReferenceBookValue>* ListOf(AdvancedRuleValue& rule, int linktype) {
    switch (linktype) {
        case kLinkRuleSource:
            return &rule.src;
        case kLinkRuleDestination:
            return &rule.dst;
        case kLinkRuleProtocols:
            return &rule.protocols;
        case kLinkRuleTimetables:
            return &rule.timetables;
    }
    return nullptr;
}

// Fills the item lists of the rules that `selection` lists, all in one statement (inside the selection's
// own scope R is rules; outside it R is the item).
bool FillRuleItems(QSqlDatabase& db, const rule_selection_t& selection, QList<AdvancedRuleValue>& rules,
                   int firstRule) {
    // Maps each rule id to its index, counting only from firstRule on, so rules the caller already
    // had in the list are never filled again; for a repeated id, QHash::insert keeps the last
    // index.
    QHash<int, int> position;
    for (int i = firstRule; i < rules.size(); ++i) position.insert(rules[i].id, i);
    QSqlQuery query = sql::NewQuery(db);
    // The subquery repeats the selection, so the links come from the same rules that GetRules just
    // read. The item alias R shadows the rules alias only outside the subquery.
    if (!sql::Prepare(query, QStringLiteral("SELECT L.src, L.linktype, %1\n"
                                            "FROM links L JOIN referencebook R ON R.id = L.dst\n"
                                            "WHERE L.linktype in (%2) and L.src in (SELECT R.id %3)\n"
                                            "ORDER BY R.id ASC;")
                                 .arg(QLatin1String(ref_book_rows::kColumns),
                                      QLatin1String(kRuleLinkTypesSql), selection.fromWhere)))
        return false;
    // The %1 and %2 substitutions are literal text with no placeholders, so the only "?" marks
    // come from fromWhere and selection.values matches them in order.
    sql::Bind(query, selection.values);
    if (!sql::Exec(query)) return false;
    while (query.next()) {
        const auto found = position.constFind(query.value(0).toInt());
        // A link whose source is not among the rules read in this call is ignored.
        if (found == position.constEnd()) continue;
        // Item columns start at column 2, after src and linktype; because of ORDER BY R.id, each
        // list fills in ascending item id.
        if (QList<ReferenceBookValue>* list = ListOf(rules[*found], query.value(1).toInt()))
            list->append(ref_book_rows::Read(query, 2));
    }
    return true;
}

// Removes the rule's own links (the rule link types only).
bool DeleteRuleLinks(QSqlDatabase& db, int id) {
    // Removes only links whose source is this id and whose type is a rule link type, so links of
    // the same type coming from other ids stay.
    QSqlQuery query = sql::NewQuery(db);
    if (!sql::Prepare(query, QStringLiteral("DELETE FROM links where src = ? and linktype in (%1)")
                                 .arg(QLatin1String(kRuleLinkTypesSql))))
        return false;
    query.addBindValue(id);
    return sql::Exec(query);
}

}  // namespace

// Appends to `rules` without clearing it, and fills the item lists of the appended rules only.
bool DbConnection::GetRules(const QString& search, int fwmode, int fwtype, QList<AdvancedRuleValue>& rules) {
    const rule_selection_t selection = SelectRules(search, fwmode, fwtype);
    return connection_.Run(Access::kRead, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        QSqlQuery query = sql::NewQuery(db);
        // The brackets quote "order", which is an SQL keyword, as a column name.
        if (!sql::Prepare(query,
                          "SELECT R.id, R.type, R.action, R.name, R.enabled, R.fwmode, R.fwtype,"
                          " R.[order]\n" +
                              selection.fromWhere + "\norder by R.[order] asc"))
            return false;
        sql::Bind(query, selection.values);
        if (!sql::Exec(query)) return false;
        // Index of the first rule this call appends; FillRuleItems uses it to leave earlier
        // entries alone.
        const int first = rules.size();
        while (query.next()) {
            AdvancedRuleValue rule;
            rule.id = query.value(0).toInt();
            rule.type = query.value(1).toString();
            rule.action = query.value(2).toString();
            rule.name = query.value(3).toString();
            // enabled is stored as an integer, and any nonzero value reads as true.
            rule.enabled = query.value(4).toInt() != 0;
            rule.fwmode = query.value(5).toInt();
            rule.fwtype = query.value(6).toInt();
            rule.order = query.value(7).toInt();
            rules.append(rule);
        }
        // Releases this result set before the second statement runs on the same connection.
        query.finish();
        // The same transaction: the items belong to exactly the rules just read.
        if (!FillRuleItems(db, selection, rules, first)) return false;
        transaction.commit_changes(true);
        return true;
    });
}

// Returns the new rule's id, or -1. The transaction is committed only for an id of 0 or more, and
// -1 is also the value Run returns on failure.
int DbConnection::AddRule(const AdvancedRuleValue& rule) {
    return connection_.Run(Access::kWrite, -1, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        const int id = configuration_writer_t(db).AddRule(rule);
        transaction.commit_changes(id >= 0);
        return id;
    });
}

// Updates every column except type, then rewrites the rule's links from its four lists. It returns
// false for an id that matches no row.
bool DbConnection::EditRule(const AdvancedRuleValue& rule) {
    return connection_.Run(Access::kWrite, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        QSqlQuery query = sql::NewQuery(db);
        if (!sql::Prepare(query,
                          "UPDATE rules SET action = ?, name = ?, enabled = ?, fwmode = ?, fwtype = ?,"
                          " [order] = ?\nWHERE id = ?;"))
            return false;
        sql::Bind(query, {sql::Text(rule.action), sql::Text(rule.name), rule.enabled, rule.fwmode,
                          rule.fwtype, rule.order, rule.id});
        if (!sql::Exec(query)) return false;
        // No changed row means no rule has this id, so nothing else is written.
        if (query.numRowsAffected() == 0) {
            qWarning() << "No rule with id" << rule.id;
            return false;
        }
        // The old links are deleted before the new ones are added, so the stored links end up
        // exactly equal to the rule's lists.
        if (!DeleteRuleLinks(db, rule.id) || !configuration_writer_t(db).AddRuleLinks(rule.id, rule))
            return false;
        transaction.commit_changes(true);
        return true;
    });
}

// Reads the name first, so the caller and the delobjs record both get it. An unknown id returns
// false with `name` untouched.
bool DbConnection::DeleteRule(int id, QString& name) {
    return connection_.Run(Access::kWrite, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        QSqlQuery rule = sql::NewQuery(db);
        if (!sql::Prepare(rule, "select name from rules where id = ?;")) return false;
        rule.addBindValue(id);
        if (!sql::Exec(rule)) return false;
        if (!rule.next()) {
            qWarning() << "No rule with id" << id;
            return false;
        }
        name = rule.value(0).toString();
        // Frees the SELECT before the DELETE statements run on the same connection.
        rule.finish();

        QSqlQuery row = sql::NewQuery(db);
        if (!sql::Prepare(row, "DELETE FROM rules WHERE id = ?;")) return false;
        row.addBindValue(id);
        // The row and its rule links go together: if either delete fails, the transaction is not
        // committed.
        if (!sql::Exec(row) || !DeleteRuleLinks(db, id)) return false;
        // Without its record the rule's journal rows would lose their name: no record, no deletion.
        QSqlQuery record = sql::NewQuery(db);
        if (!sql::Prepare(record, "insert into delobjs (id, type, name)\nvalues(?,3,?);")) return false;
        sql::Bind(record, {id, sql::Text(name)});
        if (!sql::Exec(record)) return false;
        transaction.commit_changes(true);
        return true;
    });
}
