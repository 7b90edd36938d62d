#pragma once

#include <map>
#include <utility>
#include <vector>

#include "ref_book_value.h"

// The three kinds of reference book; each links its children with its own pair of link types.
enum class BookKind { kAddresses, kProtocols, kTimetables };

int IncludeLinkType(BookKind kind);  // 1, 4, 16
int ExcludeLinkType(BookKind kind);  // 2, 8, 32

struct book_children_t {
    std::vector<RefBookValue> include;
    std::vector<RefBookValue> exclude;
};

// The children of every named book that lies inside another book, read once per compilation, so
// that books nested to any depth are walked without going back to the database.
class NestedBooks {
  public:
    void Add(BookKind kind, int id, book_children_t children);
    bool Contains(BookKind kind, int id) const;
    // nullptr when the book was not read.
    const book_children_t* Find(BookKind kind, int id) const;

  private:
    std::map<std::pair<BookKind, int>, book_children_t> books_;
};
