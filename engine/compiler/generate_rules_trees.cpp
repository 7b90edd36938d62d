/*
 * Reads a network mode's rules, the items each rule links and the child links of all items in
 * three bulk queries. It then builds one tree per rule, whose leaves hold each linked item with
 * its direct included and excluded children. Named books found among those children are queued
 * while the trees are built. They are read breadth-first afterwards into the shared nested-book
 * map, each book once however many rules reach it. A failed query or a rule id that is not a
 * number yields nullopt for the whole set.
 */
#include "generate_rules_trees.h"

#include <deque>
#include <stdexcept>
#include <string>

#include "engine_db.h"
#include "engine_log.h"

namespace rule_tools {
namespace {

// Ties one leaf vector of RulesTree to the book kind of its items and to the link type that joins
// a rule to them.
struct kind_link_t {
    BookKind kind;
    int ruleLinkType;
    std::vector<RulesTreeLeaf> RulesTree::*leaves;
};

// Both address directions use address books; the source and destination roots differ only in their
// rule link type.
const kind_link_t kKinds[] = {
    {BookKind::kAddresses, 64, &RulesTree::sf},
    {BookKind::kAddresses, 128, &RulesTree::df},
    {BookKind::kProtocols, 256, &RulesTree::pf},
    {BookKind::kTimetables, 512, &RulesTree::tt},
};

// Looks up an item's included and excluded children by (id, link type); a missing entry gives an
// empty list.
book_children_t Children(const engine_db::LinkedItems& children, BookKind kind, int id) {
    // Ids are never negative; no item has a negative one's children.
    if (id < 0) return {};
    const auto find = [&](int linktype) {
        const auto found = children.find({id, linktype});
        return found == children.end() ? std::vector<RefBookValue>{} : found->second;
    };
    return {find(IncludeLinkType(kind)), find(ExcludeLinkType(kind))};
}

// Queues every named book among `items` that has not been read yet.
void QueueNamedBooks(const std::vector<RefBookValue>& items, BookKind kind, const NestedBooks& books,
                     std::deque<std::pair<BookKind, int>>& queue) {
    for (const RefBookValue& item : items) {
        // Only visible items are queued; a book already stored is skipped here, and duplicates
        // still waiting in the queue are caught when popped.
        if (item.visible && !books.Contains(kind, item.id)) queue.emplace_back(kind, item.id);
    }
}

// Takes the children of every queued book, and of the books found inside them, each book once.
void AddNestedBooks(const engine_db::LinkedItems& children, std::deque<std::pair<BookKind, int>> queue,
                    NestedBooks& books) {
    while (!queue.empty()) {
        const auto [kind, id] = queue.front();
        queue.pop_front();
        // A book can be queued several times before its first pop; this check stores it once and
        // ends cycles of books that contain each other.
        if (books.Contains(kind, id)) continue;
        book_children_t taken = Children(children, kind, id);
        QueueNamedBooks(taken.include, kind, books, queue);
        QueueNamedBooks(taken.exclude, kind, books, queue);
        books.Add(kind, id, std::move(taken));
    }
}

}  // namespace

std::optional<RuleSetInput> generate_rules_trees(sqlite3* db, int netMode) {
    // A few statements over whole sets: one per rule and item would cost more than the compilation.
    const std::optional<std::vector<RuleRow>> rules = engine_db::get_rules(db, netMode);
    if (!rules) return std::nullopt;
    const std::optional<engine_db::LinkedItems> items = engine_db::GetRuleItems(db, netMode);
    if (!items) return std::nullopt;
    const std::optional<engine_db::LinkedItems> children = engine_db::GetItemChildren(db);
    if (!children) return std::nullopt;
    RuleSetInput input;
    std::deque<std::pair<BookKind, int>> nested;
    for (const RuleRow& row : *rules) {
        RulesTree tree;
        try {
            // A rule id that is not a number aborts the whole read rather than dropping just that
            // rule.
            tree.id = std::stoi(row.id);
        } catch (const std::exception& e) {
            EngineLog::Error("Exception: %s Value: %s\n", e.what(), row.id.c_str());
            return std::nullopt;
        }
        tree.action = row.action;
        tree.fwtype = row.fwtype;
        for (const kind_link_t& link : kKinds) {
            const auto roots = items->find({tree.id, link.ruleLinkType});
            if (roots == items->end()) continue;
            for (const RefBookValue& root : roots->second) {
                book_children_t taken = Children(*children, link.kind, root.id);
                QueueNamedBooks(taken.include, link.kind, input.books, nested);
                QueueNamedBooks(taken.exclude, link.kind, input.books, nested);
                (tree.*link.leaves).push_back({root, std::move(taken.include), std::move(taken.exclude)});
            }
        }
        input.trees.push_back(std::move(tree));
    }
    // Nested books are read only after every tree is built, so a book reached from several rules
    // may be queued repeatedly but is read once.
    AddNestedBooks(*children, std::move(nested), input.books);
    return input;
}

}  // namespace rule_tools
