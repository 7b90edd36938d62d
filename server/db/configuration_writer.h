#pragma once

#include "advanced_rule_value.h"
#include "net_mode_type.h"
#include "reference_book_value.h"

class QSqlDatabase;

// The statements that read and change books, links, rules and the network mode, inside a transaction
// that someone else holds. The single operations of RuleStore, RefBookStore and SettingsStore run them in
// a transaction of their own; ConfigurationStore::ReplaceConfiguration and ChangeConfiguration hand one to
// their callback, so that a whole import, or a book with all its members, commits or rolls back together.
// Each returns what the operation of the same name returns and logs its failure the same way; a failed
// statement changes nothing, and the caller decides whether the transaction goes on. Only valid while
// the transaction that it was made for is open.
class configuration_writer_t {
  public:
    // The new item's id, or -1. The item is stored under its own id when newId is false and that id is
    // 0 or more, otherwise under one that the database chooses. Its content and exceptions are not
    // stored: the caller stores members and links them.
    int AddRefBook(const ReferenceBookValue& item, bool newId);
    // Stores one link unless the same link (same source, destination and type) exists already.
    bool AddLink(int src, int dst, int linktype);
    // The new rule's id, or -1 with nothing stored. The rule is stored under its own id when that id is 0
    // or more; each item of its lists (only the ids are used) becomes one link: src 64, dst 128,
    // protocols 256, timetables 512.
    int AddRule(const AdvancedRuleValue& rule);
    // Only the modes 0 to 4 are stored; any other value is refused.
    bool SetNetMode(NetModeType mode);

    // The item with this id into `item` (its content and exceptions empty); `found` false when no item
    // has the id.
    bool FindRefBook(int id, bool& found, ReferenceBookValue& item);
    // Whether any link, of any type, leads to item `id`.
    bool IsLinked(int id, bool& linked);
    // The members of `book` through the link types of its item type (see RefBookStore::GetRefBookMembers);
    // an unknown item type has none.
    bool GetRefBookMembers(const ReferenceBookValue& book, QList<ReferenceBookValue>& content,
                           QList<ReferenceBookValue>& exceptions);
    // Deletes the links from book `bookId` to its members: those of the link types of `itemtype`.
    bool DeleteMemberLinks(int bookId, int itemtype);
    // See the RefBookStore and RuleStore operations of the same names.
    bool EditRefBook(const ReferenceBookValue& item);
    bool DelRefBook(int id, QString& name);
    bool EditRule(const AdvancedRuleValue& rule);
    bool DeleteRule(int id, QString& name);

  private:
    friend class ConfigurationStore;
    friend class RefBookStore;
    friend class RuleStore;
    friend class SettingsStore;
    explicit configuration_writer_t(QSqlDatabase& db) : db_(db) {}

    // The links of the rule's four lists, from ruleId.
    bool AddRuleLinks(int ruleId, const AdvancedRuleValue& rule);

    QSqlDatabase& db_;
};
