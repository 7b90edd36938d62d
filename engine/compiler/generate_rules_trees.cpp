#include "generate_rules_trees.h"

#include <cstdio>
#include <deque>
#include <stdexcept>
#include <string>

#include "engine_db.h"

namespace rule_tools {
namespace {

struct kind_link_t {
    BookKind kind;
    int ruleLinkType;
    std::vector<RulesTreeLeaf> RulesTree::*leaves;
};

const kind_link_t kKinds[] = {
    {BookKind::kAddresses, 64, &RulesTree::sf},
    {BookKind::kAddresses, 128, &RulesTree::df},
    {BookKind::kProtocols, 256, &RulesTree::pf},
    {BookKind::kTimetables, 512, &RulesTree::tt},
};

std::optional<book_children_t> ReadChildren(sqlite3* db, BookKind kind, int id) {
    // Ids are never negative; a negative one would become a huge unsigned number in the query.
    if (id < 0) return book_children_t{};
    auto include = engine_db::GetRefsInfo(db, static_cast<unsigned>(id), IncludeLinkType(kind));
    auto exclude = engine_db::GetRefsInfo(db, static_cast<unsigned>(id), ExcludeLinkType(kind));
    if (!include || !exclude) return std::nullopt;
    return book_children_t{std::move(*include), std::move(*exclude)};
}

// Queues every named book among `items` that has not been read yet.
void QueueNamedBooks(const std::vector<RefBookValue>& items, BookKind kind, const NestedBooks& books,
                     std::deque<std::pair<BookKind, int>>& queue) {
    for (const RefBookValue& item : items) {
        if (item.visible && !books.Contains(kind, item.id)) queue.emplace_back(kind, item.id);
    }
}

// Reads the children of every queued book, and of the books found inside them, each book once.
bool ReadNestedBooks(sqlite3* db, std::deque<std::pair<BookKind, int>> queue, NestedBooks& books) {
    while (!queue.empty()) {
        const auto [kind, id] = queue.front();
        queue.pop_front();
        if (books.Contains(kind, id)) continue;
        std::optional<book_children_t> children = ReadChildren(db, kind, id);
        if (!children) return false;
        QueueNamedBooks(children->include, kind, books, queue);
        QueueNamedBooks(children->exclude, kind, books, queue);
        books.Add(kind, id, std::move(*children));
    }
    return true;
}

}  // namespace

std::optional<RuleSetInput> generate_rules_trees(sqlite3* db, int netMode) {
    const std::optional<std::vector<RuleRow>> rules = engine_db::get_rules(db, netMode);
    if (!rules) return std::nullopt;
    RuleSetInput input;
    std::deque<std::pair<BookKind, int>> nested;
    for (const RuleRow& row : *rules) {
        RulesTree tree;
        try {
            tree.id = std::stoi(row.id);
        } catch (const std::exception& e) {
            fprintf(stderr, "Exception: %s Value: %s\n", e.what(), row.id.c_str());
            return std::nullopt;
        }
        tree.action = row.action;
        tree.fwtype = row.fwtype;
        for (const kind_link_t& link : kKinds) {
            const auto roots = engine_db::GetRootsAddrRefBooks(db, tree.id, link.ruleLinkType);
            if (!roots) return std::nullopt;
            for (const RefBookValue& root : *roots) {
                std::optional<book_children_t> children = ReadChildren(db, link.kind, root.id);
                if (!children) return std::nullopt;
                QueueNamedBooks(children->include, link.kind, input.books, nested);
                QueueNamedBooks(children->exclude, link.kind, input.books, nested);
                (tree.*link.leaves)
                    .push_back({root, std::move(children->include), std::move(children->exclude)});
            }
        }
        input.trees.push_back(std::move(tree));
    }
    if (!ReadNestedBooks(db, std::move(nested), input.books)) return std::nullopt;
    return input;
}

}  // namespace rule_tools
