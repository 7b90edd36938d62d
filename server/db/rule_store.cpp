/*
 * Reads the rules together with the items they link to, and wraps configuration_writer_t's rule
 * edits in write transactions of the configuration connection. A listing builds one
 * rule_selection_t from its filters and uses it twice within one read transaction. The first use
 * reads the rule rows; the second runs it as a subquery that fetches all their linked items, which
 * FillRuleItems sorts into each rule's four lists by link type. Each write commits only when the
 * writer reports success.
 */
#include "rule_store.h"

#include <QDebug>
#include <QSqlQuery>
#include <QVariant>

#include "configuration_writer.h"
#include "ref_book_rows.h"
#include "reference_item_types.h"
#include "sql_query.h"

namespace {

using Access = transaction_wrapper_t::Access;

// The rules that a listing selects: "FROM rules R WHERE ..." with its bound values.
struct rule_selection_t {
    // The SQL from FROM on, shared by the rule query and the items' subquery so that both select
    // the same rules.
    QString fromWhere;
    // One value for each '?' in fromWhere, in the same order.
    QVariantList values;
};

// A negative fwmode or fwtype adds no condition. With fwmode 2, fwtype -1 and an empty search, the
// result is "WHERE R.deleted = 0 and R.fwmode = ?" with the values (2).
rule_selection_t SelectRules(const QString& search, int fwmode, int fwtype) {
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
        // One pattern is bound three times, once for each LIKE: the rule name, the item name and
        // the item value, in that order.
        const QString pattern = sql::ContainsPattern(search);
        selection.values << pattern << pattern << pattern;
    }
    return selection;
}

// Maps a rule link type to the list of the rule that it fills. Any other type gives nullptr, and
// the caller then drops the row.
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
    // Only the rules appended by this call are indexed, from firstRule on, so entries already in
    // the caller's list receive no items.
    QHash<int, int> position;
    for (int i = firstRule; i < rules.size(); ++i) position.insert(rules[i].id, i);
    QSqlQuery query = sql::NewQuery(db);
    // Every '?' of the statement sits in the subquery's copy of fromWhere, so selection.values
    // binds unchanged. ORDER BY on the item id leaves each list ascending by item id.
    if (!sql::Prepare(query, QStringLiteral("SELECT L.src, L.linktype, %1\n"
                                            "FROM links L JOIN referencebook R ON R.id = L.dst\n"
                                            "WHERE L.linktype in (%2) and L.src in (SELECT R.id %3)\n"
                                            "ORDER BY R.id ASC;")
                                 .arg(QLatin1String(ref_book_rows::kColumns),
                                      QLatin1String(kRuleLinkTypesSql), selection.fromWhere)))
        return false;
    sql::Bind(query, selection.values);
    if (!sql::Exec(query)) return false;
    while (query.next()) {
        const auto found = position.constFind(query.value(0).toInt());
        // A row whose rule is not among this call's rules is skipped.
        if (found == position.constEnd()) continue;
        // Rows of link types that have no list are dropped.
        if (QList<ReferenceBookValue>* list = ListOf(rules[*found], query.value(1).toInt()))
            list->append(ref_book_rows::Read(query, 2));
    }
    return sql::Ended(query);
}

}  // namespace

RuleStore::RuleStore(sql_connection_t& connection, sql_reader_pool_t& readers,
                     std::chrono::milliseconds readLimit)
    : connection_(connection), readers_(readers), readLimit_(readLimit) {}

bool RuleStore::GetRules(const QString& search, int fwmode, int fwtype, QList<AdvancedRuleValue>& rules) {
    const rule_selection_t selection = SelectRules(search, fwmode, fwtype);
    return connection_.Run(Access::kRead, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        QSqlQuery query = sql::NewQuery(db);
        if (!sql::Prepare(query,
                          "SELECT R.id, R.type, R.action, R.name, R.enabled, R.fwmode, R.fwtype,"
                          " R.[order]\n" +
                              selection.fromWhere + "\norder by R.[order] asc"))
            return false;
        sql::Bind(query, selection.values);
        if (!sql::Exec(query)) return false;
        // Marks where this call's rules start in the caller's list, since rules is appended to
        // rather than replaced.
        const int first = rules.size();
        while (query.next()) {
            AdvancedRuleValue rule;
            rule.id = query.value(0).toInt();
            rule.type = query.value(1).toString();
            rule.action = query.value(2).toString();
            rule.name = query.value(3).toString();
            rule.enabled = query.value(4).toInt() != 0;
            rule.fwmode = query.value(5).toInt();
            rule.fwtype = query.value(6).toInt();
            rule.order = query.value(7).toInt();
            rules.append(rule);
        }
        if (!sql::Ended(query)) return false;
        // Ends the first statement's result set before the next statement runs on the same
        // connection.
        query.finish();
        // The same transaction: the items belong to exactly the rules just read.
        if (!FillRuleItems(db, selection, rules, first)) return false;
        transaction.commit_changes(true);
        return true;
    });
}

// -1 is the failure value handed to Run; on a failed add the lambda returns the same value.
int RuleStore::AddRule(const AdvancedRuleValue& rule) {
    return connection_.Run(Access::kWrite, -1, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        const int id = configuration_writer_t(db).AddRule(rule);
        // Commits only for a valid id, so a failed add leaves neither a rule nor links behind.
        transaction.commit_changes(id >= 0);
        return id;
    });
}

bool RuleStore::EditRule(const AdvancedRuleValue& rule) {
    return connection_.Run(Access::kWrite, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        const bool edited = configuration_writer_t(db).EditRule(rule);
        // A failed edit is not committed, so the rule and its links stay as they were.
        transaction.commit_changes(edited);
        return edited;
    });
}

bool RuleStore::DeleteRule(int id, QString& name) {
    return connection_.Run(Access::kWrite, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        const bool deleted = configuration_writer_t(db).DeleteRule(id, name);
        transaction.commit_changes(deleted);
        return deleted;
    });
}

// There is no deleted filter here, so names of rules marked deleted are listed too.
bool RuleStore::ListFiltersNames(QStringList& names) {
    return connection_.Run(Access::kRead, false, [&](QSqlDatabase& db, transaction_wrapper_t& transaction) {
        QSqlQuery query = sql::NewQuery(db);
        if (!sql::Exec(query, QStringLiteral("select distinct name\nfrom rules;"))) return false;
        QStringList read;
        // Read into a local list first, so names receives nothing when reading fails partway.
        if (!sql::AppendTexts(query, read)) return false;
        names.append(read);
        transaction.commit_changes(true);
        return true;
    });
}
