/*
 * Flattens the books of one kind linked to a direction of a rule into terms. Each term is one
 * included value with the exclusions that narrow it. Direction first walks every exclusion of the
 * direction into shared flat_exclusion_t objects, then walks each included item down through
 * nested books. Each level passes its own exceptions and then the outer ones to its children. One
 * walk_t is shared by the whole direction, so the item limit, the book path used to catch cycles,
 * the completeness flag and the count of empty books cover both included and excluded walks.
 */
#include "book_walker.h"

#include "engine_log.h"

struct BookWalker::walk_t {
    int ruleId;
    std::set<int> path;  // the named books being walked, to catch a book inside itself
    int items = 0;
    bool exclusionsComplete = true;
    int emptyBooks = 0;
};

BookWalker::BookWalker(const NestedBooks& books, BookKind kind, SelfValue selfValue)
    : books_(books), kind_(kind), selfValue_(std::move(selfValue)) {}

flat_direction_t BookWalker::Direction(int ruleId, const std::vector<RulesTreeLeaf>& leaves) const {
    flat_direction_t direction;
    direction.linked = !leaves.empty();
    // One walk state serves the exclusions and every leaf, so the item limit counts them all
    // together.
    walk_t walk{ruleId, {}, 0, true, 0};
    std::vector<RefBookValue> excluded;
    bool hasIncluded = false;
    for (const RulesTreeLeaf& leaf : leaves) {
        excluded.insert(excluded.end(), leaf.exclude.begin(), leaf.exclude.end());
        // A leaf includes something when its root is a plain item, a book with a value of its own,
        // or a book with members.
        hasIncluded = hasIncluded || !leaf.root.visible || selfValue_(leaf.root) || !leaf.include.empty();
    }
    // The exclusions of all leaves are gathered and walked once, then applied to every included
    // term of every leaf.
    const auto exclusions = WalkExclusions(walk, excluded);
    for (const RulesTreeLeaf& leaf : leaves) {
        // A book without members adds no value of its own: with exceptions it stands for everything
        // but them (below), without them for nothing at all.
        if (leaf.root.visible && !selfValue_(leaf.root) && leaf.include.empty()) {
            if (leaf.exclude.empty()) ++walk.emptyBooks;
            continue;
        }
        // The leaf's own exceptions are left out here, because they are already in `exclusions`
        // and would otherwise be applied twice.
        const book_children_t children{leaf.include, {}};
        bool complete = true;
        WalkIncluded(walk, leaf.root, &children, exclusions, direction.terms, complete);
        if (!complete) ++direction.skipped;
    }
    // Only exceptions: every value but them. Emptying a book must never widen its rule to every value.
    if (!hasIncluded && !excluded.empty()) direction.terms.push_back({std::nullopt, exclusions});
    direction.exclusionsComplete = walk.exclusionsComplete;
    direction.emptyBooks = walk.emptyBooks;
    return direction;
}

void BookWalker::WalkIncluded(walk_t& walk, const RefBookValue& item, const book_children_t* children,
                              const std::vector<std::shared_ptr<const flat_exclusion_t>>& outside,
                              std::vector<flat_term_t>& terms, bool& complete) const {
    // The count grows for every item visited, including plain items and those inside exceptions.
    if (++walk.items > kMaxItemsPerDirection) {
        EngineLog::Warning("Rule %d: more than %d reference-book items, skipping item %d\n", walk.ruleId,
                           kMaxItemsPerDirection, item.id);
        complete = false;
        return;
    }
    // An item that is not a named book is a plain value and becomes one term with the exclusions
    // around it.
    if (!item.visible) {
        terms.push_back({item, outside});
        return;
    }
    // Only books on the current path are caught, because ids are erased on the way back; the same
    // book may still appear in separate branches.
    if (walk.path.count(item.id) != 0) {
        EngineLog::Warning("Rule %d: reference book %d lies inside itself, skipping it\n", walk.ruleId,
                           item.id);
        complete = false;
        return;
    }
    if (children == nullptr) {
        EngineLog::Warning("Rule %d: reference book %d was not read, skipping it\n", walk.ruleId, item.id);
        complete = false;
        return;
    }
    if (!selfValue_(item) && children->include.empty() && children->exclude.empty()) ++walk.emptyBooks;
    walk.path.insert(item.id);
    // The book's own exceptions come first and the outer ones after them, giving the
    // innermost-first order of flat_term_t.
    std::vector<std::shared_ptr<const flat_exclusion_t>> exclusions = WalkExclusions(walk, children->exclude);
    exclusions.insert(exclusions.end(), outside.begin(), outside.end());
    // A book with a value of its own adds its term before those of its members.
    if (selfValue_(item)) terms.push_back({item, exclusions});
    for (const RefBookValue& child : children->include) {
        bool childComplete = true;
        WalkIncluded(walk, child, books_.Find(kind_, child.id), exclusions, terms, childComplete);
        complete = complete && childComplete;
    }
    walk.path.erase(item.id);
}

std::shared_ptr<const flat_exclusion_t> BookWalker::WalkExcluded(walk_t& walk,
                                                                 const RefBookValue& item) const {
    auto exclusion = std::make_shared<flat_exclusion_t>();
    exclusion->item = item;
    bool complete = true;
    // Empty books met inside an exception are not counted, so the count is restored after the
    // walk.
    const int emptyIncluded = walk.emptyBooks;  // an empty exception takes nothing away: not counted
    WalkIncluded(walk, item, books_.Find(kind_, item.id), {}, exclusion->terms, complete);
    walk.emptyBooks = emptyIncluded;
    // A partly walked exception would exclude too little, so Resolve refuses the whole rule
    // through this flag.
    if (!complete) walk.exclusionsComplete = false;
    return exclusion;
}

std::vector<std::shared_ptr<const flat_exclusion_t>> BookWalker::WalkExclusions(
    walk_t& walk, const std::vector<RefBookValue>& items) const {
    std::vector<std::shared_ptr<const flat_exclusion_t>> exclusions;
    for (const RefBookValue& item : items) exclusions.push_back(WalkExcluded(walk, item));
    return exclusions;
}
