/*
 * Implements the test builder. Every item and book takes the next id from one counter, each book
 * registers its include and exclude children in the input's book registry under its kind, and Leaf
 * reads them back from there as a rule would link them. RuleLines strips a restore text down to
 * its rule lines.
 */
#include "rule_tree_builder.h"

#include <stdexcept>

RefBookValue RuleTreeBuilder::Item(const std::string& value) {
    // The given text becomes both the value and the name, and items are never visible.
    return {nextId_++, value, value, false};
}

RefBookValue RuleTreeBuilder::Book(const std::string& name, BookKind kind,
                                   const std::vector<RefBookValue>& include,
                                   const std::vector<RefBookValue>& exclude) {
    const RefBookValue book{nextId_++, "", name, true};
    input_.books.Add(kind, book.id, {include, exclude});
    return book;
}

RulesTreeLeaf RuleTreeBuilder::Leaf(const RefBookValue& root) const {
    // The first kind holding this id wins. An id that was never registered, such as an item's,
    // gives a leaf without children.
    for (BookKind kind : {BookKind::kAddresses, BookKind::kProtocols, BookKind::kTimetables}) {
        if (const book_children_t* children = input_.books.Find(kind, root.id)) {
            return {root, children->include, children->exclude};
        }
    }
    return {root, {}, {}};
}

RulesTreeLeaf RuleTreeBuilder::Values(BookKind kind, const std::vector<std::string>& include,
                                      const std::vector<std::string>& exclude) {
    std::vector<RefBookValue> included;
    std::vector<RefBookValue> excluded;
    for (const std::string& value : include) included.push_back(Item(value));
    for (const std::string& value : exclude) excluded.push_back(Item(value));
    // Items are made before their book, so on a fresh builder two included values get ids 100 and
    // 101 and the book gets 102.
    return Leaf(Book("values", kind, included, excluded));
}

std::string RuleLines(const std::string& restoreText) {
    const std::string head = "-I OUTPUT -o lo -j ACCEPT\n";
    const size_t begin = restoreText.find(head);
    // The first head and the last COMMIT are used, so everything the compiler wrote after its
    // fixed head is kept, COMMIT lines of earlier tables included.
    const size_t end = restoreText.rfind("COMMIT\n");
    if (begin == std::string::npos || end == std::string::npos)
        throw std::runtime_error("not a restore text");
    return restoreText.substr(begin + head.size(), end - begin - head.size());
}
