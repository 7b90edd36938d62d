#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "nested_books.h"
#include "rules_tree.h"

struct flat_term_t;

// An excluded item as the values it stands for: a plain item is one term, a named book the terms
// of everything it holds.
struct flat_exclusion_t {
    RefBookValue item;
    std::vector<flat_term_t> terms;
};

// One included value with every exclusion that narrows it: those of the books around it,
// innermost first, then those of the rule's direction.
struct flat_term_t {
    std::optional<RefBookValue> item;  // nullopt: every value (a direction that lists only exclusions)
    std::vector<std::shared_ptr<const flat_exclusion_t>> exclusions;
};

// One kind of a rule's links flattened into terms.
struct flat_direction_t {
    bool linked = false;  // the rule links at least one item of this kind
    std::vector<flat_term_t> terms;
    int skipped = 0;                 // included references that could not be walked (logged)
    bool exclusionsComplete = true;  // false: an excluded reference could not be walked (logged)
    int emptyBooks = 0;              // included books with neither members nor exceptions: they match nothing
};

// Walks the books of one kind linked to a rule, through books nested to any depth, into flat
// terms. A book met again inside itself is not walked twice; the walk stops at a fixed size.
class BookWalker {
  public:
    // Books that stand for a value of their own besides their children (the reserved address books).
    using SelfValue = std::function<bool(const RefBookValue&)>;
    static constexpr int kMaxItemsPerDirection = 100000;

    BookWalker(const NestedBooks& books, BookKind kind, SelfValue selfValue);

    flat_direction_t Direction(int ruleId, const std::vector<RulesTreeLeaf>& leaves) const;

  private:
    struct walk_t;
    void WalkIncluded(walk_t& walk, const RefBookValue& item, const book_children_t* children,
                      const std::vector<std::shared_ptr<const flat_exclusion_t>>& outside,
                      std::vector<flat_term_t>& terms, bool& complete) const;
    std::shared_ptr<const flat_exclusion_t> WalkExcluded(walk_t& walk, const RefBookValue& item) const;
    std::vector<std::shared_ptr<const flat_exclusion_t>> WalkExclusions(
        walk_t& walk, const std::vector<RefBookValue>& items) const;

    const NestedBooks& books_;
    BookKind kind_;
    SelfValue selfValue_;
};
