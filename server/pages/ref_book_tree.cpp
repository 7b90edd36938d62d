/*
 * Walks a book's members depth first, reading each visible node's content and exceptions from
 * RefBookStore. path_ holds the books on the current branch, so a cycle stops there. items_ and
 * warned_ last across every Fill on one tree, so the item cap and the single warning cover a whole
 * listing.
 */
#include "ref_book_tree.h"

#include "ref_book_store.h"
#include "server_log.h"

bool RefBookTree::Fill(ReferenceBookValue& book) {
    return Fill(book, 0);
}

bool RefBookTree::Fill(ReferenceBookValue& node, int depth) {
    // A hidden node, or a book already on the current branch, keeps whatever members it has and
    // counts as success.
    if (!node.visible || path_.contains(node.id)) return true;
    if (depth >= kMaxDepth || items_ >= kMaxItems) {
        if (!warned_) {
            qCWarning(lcServerPages) << "Reference books nested too deeply or too large; book" << node.id
                                     << "and others are listed without their members";
            warned_ = true;
        }
        return true;
    }
    if (!refBooks_.GetRefBookMembers(node.id, node.content, node.exceptions)) return false;
    items_ += node.content.size() + node.exceptions.size();
    path_.insert(node.id);
    for (QList<ReferenceBookValue>* members : {&node.content, &node.exceptions}) {
        for (ReferenceBookValue& member : *members) {
            if (!Fill(member, depth + 1)) {
                path_.remove(node.id);
                return false;
            }
        }
    }
    path_.remove(node.id);
    return true;
}
