/*
 * Keeps the included and excluded children of each book that has been read, keyed by kind and id;
 * each kind's exclude link type is twice its include type.
 */
#include "nested_books.h"

int IncludeLinkType(BookKind kind) {
    switch (kind) {
        case BookKind::kAddresses:
            return 1;
        case BookKind::kProtocols:
            return 4;
        case BookKind::kTimetables:
            return 16;
    }
    return 0;
}

int ExcludeLinkType(BookKind kind) {
    return IncludeLinkType(kind) * 2;
}

void NestedBooks::Add(BookKind kind, int id, book_children_t children) {
    // Adding a book again replaces its stored children.
    books_[{kind, id}] = std::move(children);
}

bool NestedBooks::Contains(BookKind kind, int id) const {
    return books_.count({kind, id}) != 0;
}

const book_children_t* NestedBooks::Find(BookKind kind, int id) const {
    const auto found = books_.find({kind, id});
    return found == books_.end() ? nullptr : &found->second;
}
