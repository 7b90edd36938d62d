#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <utility>

#include "advanced_rule_value.h"
#include "sql_connection.h"

class sql_reader_pool_t;

// The rules, their links, and the names by which the traffic journal's rows name their rules. Every
// operation runs in one transaction of the configuration connection and reports as DbConnection's
// operations do, but the look-ups of the traffic journal's listing: they run on the configuration file's
// readers within the read limit, so that a long listing holds none of the other requests' operations.
class RuleStore {
  public:
    // `connection` is the configuration connection that the other stores share; `readers` and
    // `readLimit` serve the traffic journal's look-ups.
    RuleStore(sql_connection_t& connection, sql_reader_pool_t& readers, std::chrono::milliseconds readLimit);
    RuleStore(const RuleStore&) = delete;
    RuleStore& operator=(const RuleStore&) = delete;

    // ---- Rules ----
    // Appends the rules not marked deleted, ascending by order: of mode `fwmode` and kind `fwtype` unless
    // they are negative, and, for a non-empty search, only those whose name, or the name or value of an
    // item they link to, contains the text (ASCII letters in any case; % and _ are plain characters).
    // Each rule carries the items it links to (one level), ascending by id.
    bool GetRules(const QString& search, int fwmode, int fwtype, QList<AdvancedRuleValue>& rules);
    // Stores the rule and its links together (see configuration_writer_t::AddRule); the new id or -1.
    int AddRule(const AdvancedRuleValue& rule);
    // Overwrites the rule with the rule's id and replaces all four kinds of its links (an empty list
    // removes that kind); book links of the same number are untouched. False, with nothing changed,
    // for an id that no rule has.
    bool EditRule(const AdvancedRuleValue& rule);
    // Deletes the rule and its links and records its id and name in delobjs, so that its journal rows
    // keep a name; `name` receives the rule's name. False, with nothing written and `name` untouched,
    // for an id that no rule has.
    bool DeleteRule(int id, QString& name);
    // Appends the distinct rule names.
    bool ListFiltersNames(QStringList& names);

    // ---- Links ----
    // See configuration_writer_t::AddLink.
    bool AddLink(int src, int dst, int linktype);
    // Deletes the links that match every argument that is not negative; src and dst both negative is
    // refused.
    bool DeleteLink(int src, int dst, int linktype);
    // Whether any link, of any type, leads to item `id`.
    bool IfExistsLink(int id, bool& exists);

    // ---- Rule names of traffic-journal rows ----
    // A rule id's journal name is the rule's name; for a deleted rule, its newest name in delobjs
    // followed directly by "(удален)"; "Фильтр удален" for an id found in neither.

    // (journal name, action) of one rule; the action is "LOG" unless the rule exists. ("UNDEFINED",
    // "LOG") on failure.
    std::pair<QString, QString> GetRuleAction(int ruleId);
    // The journal names of all the ids in one look-up. False, with `names` as it was, when they cannot be
    // read: a listing then fails rather than show rows without their rules' names.
    bool GetRuleNames(const QList<int>& ids, QHash<int, QString>& names);
    // The ids whose journal name is `name`, for filtering journal rows by name. When `name` is the text
    // of unknown ids, every id not stored anywhere carries it too: then `others` is true and `ids` lists
    // the stored ids whose journal name differs, which are the ones to leave out.
    bool FindRuleIdsByJournalName(const QString& name, QList<int>& ids, bool& others);

  private:
    sql_connection_t& connection_;
    sql_reader_pool_t& readers_;
    const std::chrono::milliseconds readLimit_;
};
