#pragma once

#include <QSet>

#include "reference_book_value.h"

class RefBookStore;

// Fills named books with their members, and the named books among those with theirs, for one listing.
// Books may contain each other: a book met again inside itself is given without its members, and the
// walk stops at a fixed depth and a fixed number of items, so that no configuration can make a
// listing loop or grow without end. Hidden items are values, never books: they have no members.
class RefBookTree {
  public:
    static constexpr int kMaxDepth = 32;
    static constexpr int kMaxItems = 100000;

    explicit RefBookTree(RefBookStore& refBooks) : refBooks_(refBooks) {}

    // Fills `book`'s content and exceptions, recursively. False when the members could not be read.
    bool Fill(ReferenceBookValue& book);

  private:
    bool Fill(ReferenceBookValue& node, int depth);

    RefBookStore& refBooks_;
    QSet<int> path_;  // the books being filled, outermost first
    int items_ = 0;   // items listed so far
    bool warned_ = false;
};
