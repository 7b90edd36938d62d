#pragma once

#include <QJsonObject>
#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "console_reference_book_value.h"

// The reference books of one listing with what a user staged over them: new books, edits and deletions.
// It answers what the rows look like with the staging laid over the listed books, whether anything is
// staged, and what goes to the server in which order; it neither shows nor sends.
//
// Every row has a key: a listed book's index, or above every listed one a staged book's number, which a
// new listing renumbers so that staged books keep coming after the listed ones.
class BookStaging {
  public:
    // One row as shown: its key and a copy of the book as it will be stored.
    struct row_t {
        int key = 0;
        ReferenceBookValue book;
    };

    // One staged change as it goes to the server.
    struct change_t {
        QString action;    // the request's action: "edit", "add" or "del"
        QJsonObject data;  // the request's data
        QString name;      // what a refusal of it names
        // The book as staged: an edit's or an addition's; a deletion's only by its id.
        ReferenceBookValue book;
    };

    // The composition that a row shows for a book as staged: "Все" for a book that includes nothing.
    static QString StagedValue(const ReferenceBookValue& book);

    // Takes the books of a listing in place of the listed ones before; what is staged stays.
    void TakeListed(std::vector<ReferenceBookValue> books);
    // Drops the edits and deletions of the books that the listing no longer holds.
    void ForgetUnlisted();
    void Cancel();
    bool IsModified() const { return !edited_.empty() || !added_.empty() || !removed_.empty(); }

    // The rows with the staging laid over them: the listed books that stay, as edited, then the staged
    // books in the order made; those whose name or composition contains `search` (in any case) when it
    // is not empty.
    std::vector<row_t> Rows(const QString& search) const;
    // The listed book of the row of `key`, when it is one.
    const ReferenceBookValue* ListedBook(int key) const;
    // Whether no book but that of the row of `except` (staged ones included, with the names they will
    // have) has exactly that name.
    bool IsNameFree(const QString& name, std::optional<int> except) const;

    // Stages a new book after all the others.
    void Add(const ReferenceBookValue& book);
    // Stages `book` as the new content of the row of `key`.
    void Edit(int key, ReferenceBookValue book);
    // Drops the staged book of `key`.
    void DropAddition(int key);
    // Stages the deletion of the listed book `id`, once, dropping an edit of it. Whether anything changed.
    bool StageRemoval(int id);

    // What applying sends: the edits by book id, the additions in the order made, then the deletions in
    // the order staged.
    std::vector<change_t> Changes() const;
    // Unstages a change that the server stored: an edit or an addition unless it was changed since it
    // was sent, a deletion by its id.
    void Stored(const change_t& change);

  private:
    std::vector<ReferenceBookValue> books_;
    std::map<int, ReferenceBookValue> added_;   // by row key, in the order made
    std::map<int, ReferenceBookValue> edited_;  // by book id
    std::vector<int> removed_;                  // book ids, in the order staged
    int nextKey_ = -1;
};
