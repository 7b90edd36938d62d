#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

#include "advanced_rule_value.h"
#include "audit_store.h"
#include "configuration_writer.h"
#include "settings_store.h"
#include "sql_connection.h"
#include "sql_reader_pool.h"
#include "user_store.h"

// The server's connection to the configuration and audit database. Every operation runs under the
// connection's mutex inside one transaction that commits only when the operation succeeded, and
// reports through its result: bool, or an int that is -1 on failure, or the empty/not-found value
// stated for it; the reason is logged once. Only two things throw: Connect (std::logic_error) and a
// transaction that cannot begin or commit (std::runtime_error "internal error"), rolled back first.
// The reads of the audit journal that a console waits for, the audit check and the rule names of the
// traffic journal's listing run on readers of their own (sql_reader_pool_t), each within the read limit
// (but the check at the server's start): WAL lets them read while anyone writes, the long ones never
// hold the short operations of the other requests, and no client's reads hold another's. The server's
// event loop reads the user of every request's session on a connection of its own: no page's work, on
// whichever thread, holds the loop up.
class DbConnection {
  public:
    // Waits this long for a file that the engine has locked.
    static constexpr int kBusyTimeoutMs = 5000;

    // The process's connection, made on the first call; the program connects it to st::Settings::dbPath_.
    static std::shared_ptr<DbConnection> GetInstance();

    // A connection of its own, for tests that open other files.
    explicit DbConnection(int busyTimeoutMs = kBusyTimeoutMs,
                          std::chrono::milliseconds readLimit = sql_connection_t::kReadLimit);
    virtual ~DbConnection();
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    // Opens the existing database file; never creates it. True, or throws std::logic_error. A second
    // call keeps the file that was opened first.
    bool Connect(const QString& path);
    bool IsConnect();

    // The console accounts (see UserStore), on this connection.
    UserStore& Users() { return users_; }
    // The server's own settings and the network mode (see SettingsStore), on this connection.
    SettingsStore& Settings() { return settings_; }

    // The audit journal (see AuditStore), on this connection, its readers and connections of its own.
    AuditStore& Audit() { return audit_; }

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

    // ---- Rules and their links ----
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

    // ---- Links ----
    // See configuration_writer_t::AddLink.
    bool AddLink(int src, int dst, int linktype);
    // Deletes the links that match every argument that is not negative; src and dst both negative is
    // refused.
    bool DeleteLink(int src, int dst, int linktype);
    // Whether any link, of any type, leads to item `id`.
    bool IfExistsLink(int id, bool& exists);

    // ---- Reference books ----
    // Appends the named (visible) items, ascending by id: of item type `itemtype` unless it is negative,
    // and, for a non-empty filter, only those whose name or value contains it (as GetRules' search).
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

    // ---- Configuration import ----
    // Empties links, reference books and rules in one transaction, recording every rule's id and name
    // in delobjs so that the journal keeps naming them; users, settings, audit and the traffic journal
    // stay. False, with nothing changed, when any step fails.
    bool ClearDataForLoadSettings();
    // Replaces the whole configuration in one transaction: the reset of ClearDataForLoadSettings, then
    // `fill`, which re-creates books, links, rules and the network mode through the writer it is given.
    // Commits only when the reset succeeded and `fill` returned true; otherwise (and when `fill`
    // throws) the old configuration stays as it was, also after a crash half-way. `fill` runs under
    // this connection's lock: it must not call the operations of this DbConnection, and must not keep
    // the writer.
    bool ReplaceConfiguration(const std::function<bool(configuration_writer_t&)>& fill);
    // Runs `change` in one write transaction, with a writer for its statements: commits when it
    // returns true; otherwise, and when it throws, nothing that it did stays. Like `fill` above, it
    // runs under this connection's lock and must neither call this DbConnection's operations nor keep
    // the writer.
    bool ChangeConfiguration(const std::function<bool(configuration_writer_t&)>& change);

    // ---- The last lifting of the antivirus block, name lists ----
    // The time ("yyyy-MM-dd HH:mm:ss", local) at which a block was last lifted, "" when never. Databases
    // from before the time was kept in the settings give the date of the newest "traffic blocking
    // switched off" audit row instead.
    bool GetUnblockTrafficLastTime(QString& date);
    // Appends the distinct rule names.
    bool ListFiltersNames(QStringList& names);

  private:
    sql_connection_t connection_;
    sql_reader_pool_t readers_;
    sql_connection_t sessionUsers_;
    const std::chrono::milliseconds readLimit_;
    UserStore users_;
    SettingsStore settings_;
    // Declared after the connections that it shares: it ends, its writer's retries first, before they do.
    AuditStore audit_;
};
