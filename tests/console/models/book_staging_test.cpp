/*
 * Tests for BookStaging, which keeps address books as the server last listed them together with
 * staged additions, edits and deletions. Each test loads a listing through TakeListed, stages
 * changes, and checks two views: the rows a screen shows (Rows, reduced here to "id name:
 * composition" strings) and the changes to send (Changes, reduced to "action name id" strings).
 * Changes come out as edits by id, then additions, then deletions. Stored unstages a sent change.
 * The helpers build books with fixed ids so that expected rows and changes can be written as plain
 * strings.
 */
#include "book_staging.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <functional>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// Gives item ids counting up from firstId, with name and value both set to the same text, so a
// caller that wants the two to differ must overwrite one afterwards.
QList<ReferenceBookValue> Items(const QStringList& values, int firstId) {
    QList<ReferenceBookValue> items;
    for (const QString& value : values) {
        ReferenceBookValue item;
        item.id = firstId++;
        item.name = value;
        item.value = value;
        items.append(item);
    }
    return items;
}

// A book as a screen gives it, or as the server lists it with `id`.
ReferenceBookValue Book(const QString& name, const QStringList& content = {},
                        const QStringList& exceptions = {}, int id = -1) {
    // The default id of -1 marks a book not yet known to the server. Staged additions keep that id
    // in both rows and changes.
    ReferenceBookValue book;
    book.id = id;
    book.name = name;
    book.visible = true;
    // Item ids come from the book id: for id 5, content gets 51 and 52 and exceptions get 55. For
    // the default id -1, content starts at -9 and exceptions at -5.
    book.content = Items(content, id * 10 + 1);
    book.exceptions = Items(exceptions, id * 10 + 5);
    // The value is the staged composition. The listing test below expects a listed row to show a
    // different text for a book with no items ("" rather than "Все"), so rows do not simply echo
    // this field.
    book.value = BookStaging::StagedValue(book);
    return book;
}

// The address books: a reserved one, one with an exception and an empty one.
std::vector<ReferenceBookValue> Listed() {
    // Ids 1, 5 and 7 leave gaps, so a row's id can never be mistaken for its position.
    return {Book("Мой компьютер", {}, {}, 1), Book("Офис", {"10.0.0.1", "10.0.0.2"}, {"10.0.0.3"}, 5),
            Book("Пусто", {}, {}, 7)};
}

// Gives each test a fresh staging holding only the three listed books, with nothing staged.
BookStaging LoadedStaging() {
    BookStaging staging;
    staging.TakeListed(Listed());
    return staging;
}

// Each row as "id name: composition".
Texts Rows(const BookStaging& staging, const QString& search = QString()) {
    Texts rows;
    for (const BookStaging::row_t& row : staging.Rows(search))
        rows.push_back(
            QStringLiteral("%1 %2: %3").arg(row.book.id).arg(row.book.name, row.book.value).toStdString());
    return rows;
}

// Each change as "action name id", the id as sent.
Texts Sent(const BookStaging& staging) {
    Texts sent;
    // Only the "id" field of each change's data is read, so the expected strings carry -1 for
    // additions.
    for (const BookStaging::change_t& change : staging.Changes()) {
        sent.push_back(QStringLiteral("%1 %2 %3")
                           .arg(change.action, change.name)
                           .arg(change.data.value("id").toInt())
                           .toStdString());
    }
    return sent;
}

// The key of the row that shows `name`.
int KeyOf(const BookStaging& staging, const QString& name) {
    // Keys are looked up from the unfiltered rows. Calling this after a book is staged for
    // deletion finds nothing, because its row is hidden.
    for (const BookStaging::row_t& row : staging.Rows(QString())) {
        if (row.book.name == name) return row.key;
    }
    // A missing row fails the test but returns -1, so the lambda that called it still goes on.
    ADD_FAILURE() << "no row " << name.toStdString();
    return -1;
}

// Rows right after loading Listed(). The empty book "Пусто" shows an empty composition, and "Мой
// компьютер" shows its own name.
const Texts kListedRows = {"1 Мой компьютер: Мой компьютер", "5 Офис: 10.0.0.1;10.0.0.2 Исключения: 10.0.0.3",
                           "7 Пусто: "};

// What each way of staging shows and sends.
TEST(BookStagingTest, EachStagingShowsItsRowsAndSendsItsChangesInOrder) {
    // Each case pairs a staging action with the rows and changes expected after it. A case with no
    // changes also expects IsModified to be false.
    struct case_t {
        const char* name;
        std::function<void(BookStaging&)> stage;
        Texts rows;
        Texts sent;
    };
    const std::vector<case_t> cases = {
        {"nothing staged", [](BookStaging&) {}, kListedRows, {}},
        {"an addition comes after the listed books",
         [](BookStaging& staging) { staging.Add(Book("Сервер", {"10.0.0.9"})); },
         {kListedRows[0], kListedRows[1], kListedRows[2], "-1 Сервер: 10.0.0.9"},
         {"add Сервер -1"}},
        {"additions go in the order they were made",
         [](BookStaging& staging) {
             staging.Add(Book("Б", {"10.0.0.9"}));
             staging.Add(Book("А"));
         },
         {kListedRows[0], kListedRows[1], kListedRows[2], "-1 Б: 10.0.0.9", "-1 А: Все"},
         {"add Б -1", "add А -1"}},
        {"an edit of a listed book keeps its id",
         [](BookStaging& staging) { staging.Edit(KeyOf(staging, "Офис"), Book("Офис 2", {"10.0.0.1"})); },
         {kListedRows[0], "5 Офис 2: 10.0.0.1", kListedRows[2]},
         {"edit Офис 2 5"}},
        {"an edit of a staged addition changes the addition",
         [](BookStaging& staging) {
             staging.Add(Book("Сервер", {"10.0.0.9"}));
             staging.Edit(KeyOf(staging, "Сервер"), Book("Серверы", {"10.0.0.9", "10.0.0.10"}));
         },
         {kListedRows[0], kListedRows[1], kListedRows[2], "-1 Серверы: 10.0.0.9;10.0.0.10"},
         {"add Серверы -1"}},
        {"a deletion of a listed book hides its row",
         [](BookStaging& staging) { EXPECT_TRUE(staging.StageRemoval(5)); },
         {kListedRows[0], kListedRows[2]},
         {"del Офис 5"}},
        {"a deletion drops an edit of the book",
         [](BookStaging& staging) {
             // Deleting a book after editing it leaves only the deletion. The edited name "Офис 2"
             // is not sent; the listed name is.
             staging.Edit(KeyOf(staging, "Офис"), Book("Офис 2"));
             EXPECT_TRUE(staging.StageRemoval(5));
         },
         {kListedRows[0], kListedRows[2]},
         {"del Офис 5"}},
        {"a deletion is staged once and only of a listed book",
         [](BookStaging& staging) {
             EXPECT_TRUE(staging.StageRemoval(7));
             // A second removal of the same id, and a removal of an id that was never listed, both
             // return false and stage nothing.
             EXPECT_FALSE(staging.StageRemoval(7));
             EXPECT_FALSE(staging.StageRemoval(77));
         },
         {kListedRows[0], kListedRows[1]},
         {"del Пусто 7"}},
        {"a dropped staged addition goes without a word",
         [](BookStaging& staging) {
             staging.Add(Book("Сервер", {"10.0.0.9"}));
             staging.DropAddition(KeyOf(staging, "Сервер"));
         },
         kListedRows,
         {}},
        {"edits by id, then additions, then deletions in the order staged",
         [](BookStaging& staging) {
             // Staged out of order on purpose. The edit of 7 still goes first, the additions keep
             // their own order, and the deletions follow in the order staged (5, then 1). The edit
             // of book 1 is dropped by its later deletion.
             staging.Edit(KeyOf(staging, "Пусто"), Book("Пусто 2"));
             staging.Add(Book("Б"));
             staging.StageRemoval(5);
             staging.Edit(KeyOf(staging, "Мой компьютер"), Book("Мой компьютер"));
             staging.Add(Book("А"));
             staging.StageRemoval(1);
         },
         {"7 Пусто 2: Все", "-1 Б: Все", "-1 А: Все"},
         {"edit Пусто 2 7", "add Б -1", "add А -1", "del Офис 5", "del Мой компьютер 1"}},
        {"cancel drops additions, edits and deletions",
         [](BookStaging& staging) {
             staging.Add(Book("Сервер"));
             staging.Edit(KeyOf(staging, "Пусто"), Book("Пусто 2"));
             staging.StageRemoval(5);
             staging.Cancel();
         },
         kListedRows,
         {}},
        {"a listing without a book forgets its edit and its deletion, and keeps the additions",
         [](BookStaging& staging) {
             staging.Edit(KeyOf(staging, "Офис"), Book("Офис 2"));
             staging.StageRemoval(7);
             staging.Add(Book("Сервер"));
             // Relisting with book 1 alone, then ForgetUnlisted, discards the edit of 5 and the
             // deletion of 7 while keeping the addition.
             staging.TakeListed({Listed()[0]});
             staging.ForgetUnlisted();
         },
         {kListedRows[0], "-1 Сервер: Все"},
         {"add Сервер -1"}},
        {"staged books come after every book of a longer listing",
         [](BookStaging& staging) {
             // The addition is staged before a listing with three more books arrives, yet its row
             // still comes after ids 9, 10 and 11.
             staging.Add(Book("Сервер"));
             std::vector<ReferenceBookValue> books = Listed();
             books.push_back(Book("Склад", {"10.0.1.0/24"}, {}, 9));
             books.push_back(Book("Цех", {"10.0.2.0/24"}, {}, 10));
             books.push_back(Book("Штаб", {"10.0.3.0/24"}, {}, 11));
             staging.TakeListed(books);
         },
         {kListedRows[0], kListedRows[1], kListedRows[2], "9 Склад: 10.0.1.0/24", "10 Цех: 10.0.2.0/24",
          "11 Штаб: 10.0.3.0/24", "-1 Сервер: Все"},
         {"add Сервер -1"}},
    };
    for (const case_t& test : cases) {
        SCOPED_TRACE(test.name);
        // A fresh staging per case keeps one case's staged changes from leaking into the next.
        BookStaging staging = LoadedStaging();
        test.stage(staging);
        EXPECT_EQ(Rows(staging), test.rows);
        EXPECT_EQ(Sent(staging), test.sent);
        EXPECT_EQ(staging.IsModified(), !test.sent.empty());
    }
}

TEST(BookStagingTest, ACompositionShowsTheItemsAndTheExceptions) {
    struct case_t {
        ReferenceBookValue book;
        const char* listed;
        const char* staged;
    };
    // The first item has an empty value but the name "шлюз". The expected composition shows
    // "шлюз", so the composition is built from item names.
    ReferenceBookValue named = Book("Имена", {"", "10.0.0.2"});
    named.content[0].name = QStringLiteral("шлюз");
    // In each case the first text is the composition expected for a listed row and the second is
    // StagedValue. They differ only when the book has no content items.
    const std::vector<case_t> cases = {
        {Book("Мой компьютер", {"10.0.0.1"}), "Мой компьютер", "Мой компьютер"},
        {Book("Другие компьютеры", {}, {"10.0.0.1"}), "Другие компьютеры Исключения: 10.0.0.1",
         "Другие компьютеры Исключения: 10.0.0.1"},
        {Book("Пусто"), "", "Все"},
        {Book("Все, кроме", {}, {"10.0.0.1", "10.0.0.2"}), " Исключения: 10.0.0.1;10.0.0.2",
         "Все Исключения: 10.0.0.1;10.0.0.2"},
        {Book("Офис", {"10.0.0.1", "10.0.0.2"}), "10.0.0.1;10.0.0.2", "10.0.0.1;10.0.0.2"},
        {named, "шлюз;10.0.0.2", "шлюз;10.0.0.2"},
    };
    for (const case_t& test : cases) {
        SCOPED_TRACE(test.book.name.toStdString());
        EXPECT_EQ(BookStaging::StagedValue(test.book).toStdString(), test.staged);
        BookStaging staging;
        staging.TakeListed({test.book});
        EXPECT_EQ(staging.Rows(QString()).front().book.value.toStdString(), test.listed);
    }
}

TEST(BookStagingTest, ASearchFindsTheNameOrTheCompositionInAnyCase) {
    BookStaging staging = LoadedStaging();
    staging.Add(Book("Сервер"));
    EXPECT_EQ(Rows(staging, "офис"), (Texts{kListedRows[1]}));
    EXPECT_EQ(Rows(staging, "10.0.0.3"), (Texts{kListedRows[1]}));
    // "все" matches the staged book's composition "Все" but not the listed "Пусто", whose listed
    // composition is empty.
    EXPECT_EQ(Rows(staging, "все"), (Texts{"-1 Сервер: Все"}));
    EXPECT_EQ(Rows(staging, "Склад"), Texts{});
}

TEST(BookStagingTest, OnlyListedBooksHaveAListedBook) {
    BookStaging staging = LoadedStaging();
    staging.Add(Book("Сервер"));
    for (const BookStaging::row_t& row : staging.Rows(QString())) {
        SCOPED_TRACE(row.book.name.toStdString());
        const ReferenceBookValue* listed = staging.ListedBook(row.key);
        // ListedBook is expected to be non-null exactly for rows with an id of 0 or more, so a
        // staged addition has no listed counterpart.
        ASSERT_EQ(listed != nullptr, row.book.id >= 0);
        if (listed) {
            EXPECT_EQ(listed->id, row.book.id);
        }
    }
}

TEST(BookStagingTest, WhatTheServerStoredIsUnstagedUnlessChangedSinceItWasSent) {
    BookStaging staging = LoadedStaging();
    staging.Edit(KeyOf(staging, "Офис"), Book("Офис 2"));
    staging.Edit(KeyOf(staging, "Пусто"), Book("Пусто 2"));
    staging.Add(Book("А"));
    staging.Add(Book("Б"));
    staging.Add(Book("В"));
    staging.StageRemoval(1);
    // Six changes in send order: index 0 edits 5, index 1 edits 7, indexes 2 to 4 add А, Б and В,
    // and index 5 deletes 1.
    const std::vector<BookStaging::change_t> sent = staging.Changes();
    ASSERT_EQ(sent.size(), 6U);
    // Changed again while the answers were on their way.
    staging.Edit(KeyOf(staging, "Пусто 2"), Book("Пусто 3"));
    // Both edits come after sending. "Пусто 2" becomes "Пусто 3" and the addition "В" becomes "Г",
    // so the sent versions no longer match what is staged.
    staging.Edit(KeyOf(staging, "В"), Book("Г"));
    // "Б" was refused: it is not told stored.
    for (const size_t stored : {size_t(0), size_t(1), size_t(2), size_t(4), size_t(5)})
        staging.Stored(sent[stored]);
    // Only the changes that were edited again or refused stay staged. The edit of 5, the addition
    // of А and the deletion of 1 are gone once stored.
    EXPECT_EQ(Sent(staging), (Texts{"edit Пусто 3 7", "add Б -1", "add Г -1"}));
    // Stored changes also leave the rows: book 1 and "Офис" show their listed state again until
    // the next listing arrives, and "А" no longer appears.
    EXPECT_EQ(Rows(staging), (Texts{"1 Мой компьютер: Мой компьютер", kListedRows[1], "7 Пусто 3: Все",
                                    "-1 Б: Все", "-1 Г: Все"}));
}

TEST(BookStagingTest, NamesAreFreeUnlessAnotherBookWillHaveThem) {
    BookStaging staging = LoadedStaging();
    staging.Add(Book("Сервер"));
    staging.Edit(KeyOf(staging, "Пусто"), Book("Пусто 2"));
    staging.StageRemoval(5);
    // A std::nullopt key checks the name against every book, while passing a row's key leaves that
    // row's own name out of the check.
    EXPECT_FALSE(staging.IsNameFree("Мой компьютер", std::nullopt));
    EXPECT_TRUE(staging.IsNameFree("Мой компьютер", KeyOf(staging, "Мой компьютер")));
    EXPECT_FALSE(staging.IsNameFree("Сервер", std::nullopt));
    EXPECT_TRUE(staging.IsNameFree("Сервер", KeyOf(staging, "Сервер")));
    EXPECT_FALSE(staging.IsNameFree("Пусто 2", std::nullopt));
    // The old name of a book staged for renaming counts as free, and so does the name of a book
    // staged for deletion.
    EXPECT_TRUE(staging.IsNameFree("Пусто", std::nullopt));
    // A book staged to go leaves its name free.
    EXPECT_TRUE(staging.IsNameFree("Офис", std::nullopt));
}

}  // namespace
