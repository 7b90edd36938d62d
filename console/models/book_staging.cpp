/*
 * Keeps the listed books apart from three stagings: additions by row key, edits by book id and
 * deletions by id. Every answer is built afresh by laying those stagings over the listing. A new
 * listing comes in through TakeListed, and ForgetUnlisted drops the edits and deletions whose
 * books it no longer holds. Changes gives what to send, and Stored unstages each change that the
 * server took. It compares by stored form, so an edit or addition changed again meanwhile stays
 * staged.
 */
#include "book_staging.h"

#include <QSet>
#include <algorithm>

namespace {

// Staged books are numbered above every listed one.
constexpr int kStagedKeys = 4000000;
// This text separates a row's composition from its exceptions.
const QString kExceptions = QStringLiteral(" Исключения: ");
const QString kAll = QStringLiteral("Все");
// The actions of the requests that store staged books.
const QString kEdit = QStringLiteral("edit");
const QString kAdd = QStringLiteral("add");
const QString kDelete = QStringLiteral("del");

// A reserved book shows its own name as its composition.
bool IsReservedName(const QString& name) {
    return name == QStringLiteral("Мой компьютер") || name == QStringLiteral("Другие компьютеры");
}

// The items' values (a name where the value is empty), each followed by ";".
QString ItemsText(const QList<ReferenceBookValue>& items) {
    // For example, items with the value "a", and with an empty value and the name "b", give
    // "a;b;".
    QString text;
    for (const ReferenceBookValue& item : items)
        text += (item.value.isEmpty() ? item.name : item.value) + ';';
    return text;
}

QString WithoutLastSemicolon(QString text) {
    // Only one trailing ";" is chopped, so "a;b;" becomes "a;b".
    if (text.endsWith(QLatin1Char(';'))) text.chop(1);
    return text;
}

// The composition that a row shows for a listed book.
QString ListedValue(const ReferenceBookValue& book) {
    // A listed book with no content shows an empty text, unlike StagedValue, which shows "Все".
    QString value = IsReservedName(book.name) ? book.name : WithoutLastSemicolon(ItemsText(book.content));
    if (!book.exceptions.isEmpty()) value += kExceptions + WithoutLastSemicolon(ItemsText(book.exceptions));
    return value;
}

// Whether two books would be stored alike.
bool Same(const ReferenceBookValue& a, const ReferenceBookValue& b) {
    // The stored request objects are compared, each with its own id, so fields that the request
    // does not carry, such as the items' own members, do not count.
    return BookRequestObject(a, a.id) == BookRequestObject(b, b.id);
}

}  // namespace

QString BookStaging::StagedValue(const ReferenceBookValue& book) {
    QString value = IsReservedName(book.name) ? book.name
                    : book.content.isEmpty()  ? kAll
                                              : WithoutLastSemicolon(ItemsText(book.content));
    if (!book.exceptions.isEmpty()) value += kExceptions + WithoutLastSemicolon(ItemsText(book.exceptions));
    return value;
}

void BookStaging::TakeListed(std::vector<ReferenceBookValue> books) {
    // The shown value is rebuilt from the content, in place of the value the server listed.
    for (ReferenceBookValue& book : books) book.value = ListedValue(book);
    books_ = std::move(books);
    // With 3 listed books nextKey_ becomes at least 4000002, so the first renumbered staged key is
    // 4000003. The max keeps keys from ever going down.
    if (!books_.empty()) nextKey_ = std::max(nextKey_, int(books_.size()) - 1 + kStagedKeys);
    // Staged books keep coming after every listed one.
    std::map<int, ReferenceBookValue> added;
    // The map is walked in key order, so staged books keep their order when they are renumbered.
    for (auto& [key, book] : added_) added.emplace(++nextKey_, std::move(book));
    added_ = std::move(added);
}

void BookStaging::ForgetUnlisted() {
    QSet<int> ids;
    for (const ReferenceBookValue& book : books_) ids.insert(book.id);
    for (auto edit = edited_.begin(); edit != edited_.end();)
        edit = ids.contains(edit->first) ? std::next(edit) : edited_.erase(edit);
    removed_.erase(
        std::remove_if(removed_.begin(), removed_.end(), [&](int id) { return !ids.contains(id); }),
        removed_.end());
}

void BookStaging::Cancel() {
    added_.clear();
    edited_.clear();
    removed_.clear();
}

std::vector<BookStaging::row_t> BookStaging::Rows(const QString& search) const {
    std::vector<row_t> rows;
    for (size_t i = 0; i < books_.size(); ++i) {
        const ReferenceBookValue& book = books_[i];
        if (std::find(removed_.begin(), removed_.end(), book.id) != removed_.end()) continue;
        const auto edit = edited_.find(book.id);
        // A row's key is its index in the listing, and an edit is found by the book's id.
        rows.push_back({int(i), edit == edited_.end() ? book : edit->second});
    }
    for (const auto& [key, book] : added_) rows.push_back({key, book});
    if (!search.isEmpty()) {
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&search](const row_t& row) {
                                      return !row.book.name.contains(search, Qt::CaseInsensitive) &&
                                             !row.book.value.contains(search, Qt::CaseInsensitive);
                                  }),
                   rows.end());
    }
    return rows;
}

const ReferenceBookValue* BookStaging::ListedBook(int key) const {
    // Staged keys are numbered above the listing's indices by TakeListed, so they find no listed
    // book here.
    return key < int(books_.size()) ? &books_[size_t(key)] : nullptr;
}

bool BookStaging::IsNameFree(const QString& name, std::optional<int> except) const {
    // Every book, with the name it will have, hidden by a search or not.
    const std::vector<row_t> rows = Rows(QString());
    return std::none_of(rows.begin(), rows.end(),
                        [&](const row_t& row) { return row.key != except && row.book.name == name; });
}

void BookStaging::Add(const ReferenceBookValue& book) {
    // Before any listing, staged keys start at 1; TakeListed later moves them above the listed
    // indices.
    if (nextKey_ < 0) nextKey_ = 0;
    added_.emplace(++nextKey_, book);
}

void BookStaging::Edit(int key, ReferenceBookValue book) {
    if (const ReferenceBookValue* listed = ListedBook(key)) {
        // The listed id is kept, so an edit cannot change which book it stores.
        book.id = listed->id;
        edited_[listed->id] = book;
    } else {
        // A key that is not listed replaces the staged addition under that key, or makes one if
        // none is there.
        added_[key] = book;
    }
}

void BookStaging::DropAddition(int key) {
    added_.erase(key);
}

bool BookStaging::StageRemoval(int id) {
    // Staged once, however often it was asked for, and only while the book is still listed.
    const bool listed = std::any_of(books_.begin(), books_.end(),
                                    [id](const ReferenceBookValue& book) { return book.id == id; });
    if (!listed || std::find(removed_.begin(), removed_.end(), id) != removed_.end()) return false;
    removed_.push_back(id);
    // An edit of a book that goes would only be sent to be thrown away.
    edited_.erase(id);
    return true;
}

std::vector<BookStaging::change_t> BookStaging::Changes() const {
    std::vector<change_t> changes;
    // Edits come in book-id order because the map is keyed by id.
    for (const auto& [id, book] : edited_)
        changes.push_back({kEdit, BookRequestObject(book, id), book.name, book});
    for (const auto& [key, book] : added_)
        changes.push_back({kAdd, BookRequestObject(book, -1), book.name, book});
    for (const int id : removed_) {
        const auto listed = std::find_if(books_.begin(), books_.end(),
                                         [id](const ReferenceBookValue& book) { return book.id == id; });
        ReferenceBookValue removed;
        removed.id = id;
        // A deletion is named by the listed book, or by its id as text once the listing no longer
        // holds it.
        changes.push_back(
            {kDelete, {{"id", id}}, listed == books_.end() ? QString::number(id) : listed->name, removed});
    }
    return changes;
}

void BookStaging::Stored(const change_t& change) {
    if (change.action == kEdit) {
        const auto edit = edited_.find(change.book.id);
        // An edit made again after this one was sent differs in stored form, so it stays staged.
        if (edit != edited_.end() && Same(edit->second, change.book)) edited_.erase(edit);
    } else if (change.action == kAdd) {
        const auto staged = std::find_if(added_.begin(), added_.end(),
                                         [&](const auto& entry) { return Same(entry.second, change.book); });
        if (staged != added_.end()) added_.erase(staged);
    } else {
        removed_.erase(std::remove(removed_.begin(), removed_.end(), change.book.id), removed_.end());
    }
}
