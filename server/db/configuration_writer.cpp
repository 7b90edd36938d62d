#include "configuration_writer.h"

#include <QDebug>
#include <QSqlQuery>
#include <QVariant>

#include "reference_item_types.h"
#include "sql_query.h"

int configuration_writer_t::AddRefBook(const ReferenceBookValue& item, bool newId) {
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
    if (!sql::Prepare(query,
                      "INSERT INTO links(src,dst,linktype)\n"
                      "SELECT ?,?,? WHERE NOT EXISTS\n"
                      "(SELECT 1 FROM links L WHERE L.src = ? and L.dst = ? and L.linktype = ?);"))
        return false;
    sql::Bind(query, {src, dst, linktype, src, dst, linktype});
    return sql::Exec(query);
}

int configuration_writer_t::AddRule(const AdvancedRuleValue& rule) {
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
    return AddRuleLinks(id, rule) ? id : -1;
}

bool configuration_writer_t::SetNetMode(NetModeType mode) {
    if (!IsValidNetMode(mode)) {
        qWarning() << "Invalid network mode refused:" << int(mode);
        return false;
    }
    QSqlQuery query = sql::NewQuery(db_);
    if (!sql::Prepare(query, "update settings\nset value = ? where name = 'net_mode';")) return false;
    query.addBindValue(int(mode));
    return sql::Exec(query);
}

bool configuration_writer_t::AddRuleLinks(int ruleId, const AdvancedRuleValue& rule) {
    const std::pair<const QList<ReferenceBookValue>*, int> lists[] = {
        {&rule.src, kLinkRuleSource},
        {&rule.dst, kLinkRuleDestination},
        {&rule.protocols, kLinkRuleProtocols},
        {&rule.timetables, kLinkRuleTimetables},
    };
    QSqlQuery query = sql::NewQuery(db_);
    if (!sql::Prepare(query, "INSERT INTO links(linktype,src,dst) values(?,?,?)")) return false;
    for (const auto& [items, linktype] : lists) {
        for (const ReferenceBookValue& item : *items) {
            sql::Bind(query, {linktype, ruleId, item.id});
            if (!sql::Exec(query)) return false;
        }
    }
    return true;
}
