/*
 * Drives the reference books page through the dispatcher fixture against a seeded set of books,
 * items and links, and reads the results back with SQL. A book is a named, visible referencebook
 * row. Its members are hidden rows joined by links whose linktype depends on the book's type and
 * on content versus exceptions: 1 and 2 for addresses, 4 and 8 for protocols, 16 for timetables.
 * Other linktypes belong to rules. The tests check the tree that list gives, that add and edit
 * store members and links together, that refusals and failures leave State unchanged, and which
 * deletes are blocked by the links of rules and other books.
 */
#include "reference_books_page.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <functional>
#include <string>
#include <vector>

#include "dispatched_page_test.h"
#include "ref_book_tree.h"

namespace {

// Book 7 and rule 7 share a number, as book and rule ids do; rule 7 uses book 7's member 21 and a
// hidden item 23 of its own. Books 15 and 16 contain each other. Rule 8 uses book 8.
const char* const kBooksSql = R"sql(
INSERT INTO referencebook (id, name, value, itemtype, visible) VALUES
    (7, 'Офис', 'офис', 0, 1),
    (20, '', '10.0.0.1', 0, 0), (21, '', '10.0.0.2', 0, 0), (22, '', '10.0.0.3', 0, 0),
    (23, '', '10.9.9.9', 0, 0),
    (8, 'Web', '', 1, 1), (30, '', 'TCP.any:80', 1, 0), (31, '', 'UDP.any:53', 1, 0),
    (9, 'Рабочее время', '', 2, 1), (40, '', 'Ежедневно 08:00-17:00', 2, 0),
    (15, 'Все офисы', '', 0, 1), (16, 'Склад', '', 0, 1), (24, '', '10.2.0.0/16', 0, 0);
INSERT INTO rules (id, action, name, fwmode, fwtype) VALUES (7, 'DROP', 'Правило 7', 0, 2),
    (8, 'ACCEPT', 'Правило 8', 0, 2);
INSERT INTO links (linktype, src, dst) VALUES
    (1, 7, 20), (1, 7, 21), (2, 7, 22),
    (4, 8, 30), (8, 8, 31), (16, 9, 40),
    (64, 7, 23), (128, 7, 21), (256, 8, 8),
    (1, 15, 16), (1, 16, 24), (1, 16, 15);
)sql";

// The expected list node: every node carries all six keys, with empty content and exceptions for
// leaves.
QJsonObject Ref(int id, const QString& name, int type, const QString& value, const QJsonArray& content = {},
                const QJsonArray& exceptions = {}) {
    return {{"id", id},       {"name", name},       {"type", type},
            {"value", value}, {"content", content}, {"exceptions", exceptions}};
}

class RefBooksPageTest : public DispatchedPageTest {
  protected:
    RefBooksPageTest() { db.Exec(kBooksSql); }

    // An unsuccessful list fails the test but still returns the refs array, which is empty when
    // absent.
    QJsonArray List(const QJsonObject& filter = {}) {
        const QJsonObject answer = Serve("refbooks", "list", filter);
        EXPECT_TRUE(answer.value("success").toBool());
        return answer.value("refs").toArray();
    }
    // Gives an empty object when the id is not among the listed books, as for a hidden item or a
    // missing one.
    QJsonObject Listed(int id) {
        for (const QJsonValue& book : List()) {
            if (book.toObject().value("id").toInt() == id) return book.toObject();
        }
        return {};
    }
    // The links from `src` as "linktype:dst", ascending by dst.
    std::string Links(int src) const {
        // coalesce turns a src without links into an empty string.
        return db.Scalar(
            "SELECT coalesce(group_concat(linktype || ':' || dst, ' '), '') FROM (SELECT * FROM links"
            " WHERE src = " +
            std::to_string(src) + " ORDER BY dst, linktype)");
    }
    std::string Item(int id) const {
        return db.Scalar(
            "SELECT name || '|' || value || '|' || itemtype || '|' || visible FROM referencebook"
            " WHERE id = " +
            std::to_string(id));
    }
    bool Exists(int id) const {
        return db.Scalar("SELECT count(*) FROM referencebook WHERE id = " + std::to_string(id)) == "1";
    }
    // Everything that a refused or failed request must leave as it was.
    std::string State() const {
        // State includes the audit row count, so a request that wrote an audit row changes State
        // too.
        return db.Scalar(
            "SELECT (SELECT group_concat(id || name || value || itemtype || visible, ',') FROM referencebook)"
            " || '/' || (SELECT group_concat(linktype || ':' || src || '>' || dst, ',') FROM links)"
            " || '/' || (SELECT count(*) FROM audit)");
    }
};

TEST_F(RefBooksPageTest, ListGivesEachBookAsATreeAndBooksThatContainEachOtherOnce) {
    std::vector<int> ids;
    for (const QJsonValue& book : List()) ids.push_back(book.toObject().value("id").toInt());
    EXPECT_EQ(ids, std::vector<int>({0, 1, 7, 8, 9, 15, 16}));  // named books only, ascending by id

    // Book 7's linktype 1 gives content and linktype 2 gives exceptions; rule 7's links 64 and 128
    // leave no trace in the tree.
    EXPECT_EQ(Listed(7), Ref(7, "Офис", 0, "офис", {Ref(20, "", 0, "10.0.0.1"), Ref(21, "", 0, "10.0.0.2")},
                             {Ref(22, "", 0, "10.0.0.3")}));
    // For a type 1 book, linktypes 4 and 8 make the same split.
    EXPECT_EQ(Listed(8),
              Ref(8, "Web", 1, "", {Ref(30, "", 1, "TCP.any:80")}, {Ref(31, "", 1, "UDP.any:53")}));
    // 15 holds 16, which holds 15 again: that one is given without its members.
    EXPECT_EQ(Listed(15),
              Ref(15, "Все офисы", 0, "",
                  {Ref(16, "Склад", 0, "", {Ref(15, "Все офисы", 0, ""), Ref(24, "", 0, "10.2.0.0/16")})}));

    struct Case {
        QJsonObject filter;
        std::vector<int> ids;
    };
    // type -1 means every type. search matches book names, with "web" finding "Web", and
    // "компьютер" finding the two reserved books 0 and 1.
    const std::vector<Case> cases = {
        {{{"type", 1}}, {8}},
        {{{"type", 2}}, {9}},
        {{{"type", -1}}, {0, 1, 7, 8, 9, 15, 16}},
        {{{"search", "web"}}, {8}},
        {{{"search", "компьютер"}, {"type", 0}}, {0, 1}},
        {{{"search", "10.0.0.1"}}, {}},  // members are not searched
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(QJsonDocument(test.filter).toJson().toStdString());
        std::vector<int> found;
        for (const QJsonValue& book : List(test.filter)) found.push_back(book.toObject().value("id").toInt());
        EXPECT_EQ(found, test.ids);
    }
}

TEST_F(RefBooksPageTest, BooksNestedDeeperThanTheLimitAreListedDownToIt) {
    std::string sql =
        "INSERT INTO referencebook (id, name, value, itemtype, visible) VALUES (100, 'b100', '', 0, 1)";
    std::string links = "INSERT INTO links (linktype, src, dst) VALUES (1, 100, 101)";
    // Builds a chain of 2 × kMaxDepth books below book 100, each holding the next; the last link
    // points past the inserted ids.
    for (int id = 101; id <= 100 + 2 * RefBookTree::kMaxDepth; ++id) {
        sql += ", (" + std::to_string(id) + ", 'b" + std::to_string(id) + "', '', 0, 1)";
        links += ", (1, " + std::to_string(id) + ", " + std::to_string(id + 1) + ")";
    }
    db.Exec(sql + ";" + links + ";");
    QJsonObject node = Listed(100);
    int depth = 0;
    // Follows the first member down until a node has no content, counting the levels passed.
    while (!node.value("content").toArray().isEmpty()) {
        node = node.value("content").toArray()[0].toObject();
        ++depth;
    }
    // The chain is twice as long as the limit, so the listing is cut after kMaxDepth levels.
    EXPECT_EQ(depth, RefBookTree::kMaxDepth);
}

TEST_F(RefBooksPageTest, AddStoresTheBookWithNewAndExistingMembers) {
    // One add carries a new content member with no id, an existing item by id, and a new exception
    // whose id of -1 is treated like no id.
    const QJsonObject answer = Serve(
        "refbooks", "add",
        {{"name", "Новая"},
         {"value", "10.1.1.1;10.0.0.1 Исключения: 10.1.1.5"},
         {"type", 0},
         {"visible", true},
         {"content",
          QJsonArray{QJsonObject{{"value", "10.1.1.1"}, {"name", "10.1.1.1"}}, QJsonObject{{"id", 20}}}},
         {"exceptions", QJsonArray{QJsonObject{{"id", -1}, {"value", "10.1.1.5"}, {"type", 0}}}}});
    // A successful add answers with the new book's id and nothing else.
    ASSERT_EQ(answer.keys(), QStringList({"id", "success"}));
    const int id = answer.value("id").toInt();
    // visible true is stored as 1, and the value is stored as sent.
    EXPECT_EQ(Item(id), "Новая|10.1.1.1;10.0.0.1 Исключения: 10.1.1.5|0|1");
    const QJsonObject listed = Listed(id);
    const QJsonArray content = listed.value("content").toArray();
    ASSERT_EQ(content.size(), 2);
    EXPECT_EQ(content[0].toObject().value("id").toInt(), 20);  // the existing item, unchanged
    EXPECT_EQ(Item(20), "|10.0.0.1|0|0");
    const int created = content[1].toObject().value("id").toInt();
    // A new member is a hidden item of type 0 carrying the name and value sent.
    EXPECT_EQ(Item(created), "10.1.1.1|10.1.1.1|0|0");
    const int excluded = listed.value("exceptions").toArray()[0].toObject().value("id").toInt();
    EXPECT_EQ(Item(excluded), "|10.1.1.5|0|0");
    // Content is linked with 1 and exceptions with 2; the new content member got the smaller id,
    // so it sorts before the exception.
    EXPECT_EQ(Links(id), "1:20 1:" + std::to_string(created) + " 2:" + std::to_string(excluded));
    // One audit row for the add, under the new book's name.
    EXPECT_EQ(AuditRows(), std::vector<std::string>({"44|41|Новая|"}));

    // The console's way of registering one protocol value: a named book with one hidden member; a member
    // without a type takes the book's.
    const int protocol = Serve("refbooks", "add",
                               {{"id", -1},
                                {"name", "TCP.800:443"},
                                {"value", "TCP.800:443"},
                                {"type", 1},
                                {"visible", true},
                                {"exceptions", QJsonArray()},
                                {"content", QJsonArray{QJsonObject{{"id", -1}, {"value", "TCP.800:443"}}}}})
                             .value("id")
                             .toInt();
    const QJsonArray members = Listed(protocol).value("content").toArray();
    ASSERT_EQ(members.size(), 1);
    EXPECT_EQ(members[0].toObject().value("type").toInt(), 1);
    // A type 1 member goes in with linktype 4.
    EXPECT_EQ(Links(protocol), "4:" + std::to_string(members[0].toObject().value("id").toInt()));

    // Without "visible" the book is a hidden item: it is stored, but not listed.
    const int hidden =
        Serve("refbooks", "add", {{"name", "h"}, {"value", "10.3.3.3"}, {"type", 0}}).value("id").toInt();
    EXPECT_EQ(Item(hidden), "h|10.3.3.3|0|0");
    EXPECT_TRUE(Listed(hidden).isEmpty());
}

// Nothing of a refused book is stored, by "add" or by "edit" of book 7.
TEST_F(RefBooksPageTest, RefusedBooksChangeNothing) {
    using Change = std::function<void(QJsonObject&)>;
    struct Case {
        std::string name;
        Change change;
    };
    // The member every case starts from: a new address with no id.
    const QJsonObject member{{"value", "10.7.7.7"}};
    // Each case spoils one part of an otherwise valid book of type 0, and none of them may leave a
    // trace.
    const std::vector<Case> common = {
        {"no name", [](QJsonObject& b) { b.remove("name"); }},
        {"no value", [](QJsonObject& b) { b.remove("value"); }},
        {"content that is not an array", [](QJsonObject& b) { b["content"] = "10.7.7.7"; }},
        {"exceptions that are not an array", [](QJsonObject& b) { b["exceptions"] = QJsonObject(); }},
        {"a member that is not an object", [](QJsonObject& b) { b["content"] = QJsonArray{20}; }},
        {"a member id as text",
         [](QJsonObject& b) {
             b["content"] = QJsonArray{QJsonObject{{"id", "20"}}};
         }},
        {"an unknown member",
         [](QJsonObject& b) {
             b["content"] = QJsonArray{QJsonObject{{"id", 999}}};
         }},
        {"a protocol among addresses",
         [](QJsonObject& b) {
             // Item 30 is a protocol, while book 7 and the sent type are addresses.
             b["exceptions"] = QJsonArray{QJsonObject{{"id", 30}}};
         }},
        {"a timetable member",
         [](QJsonObject& b) {
             // A timetable member in an address book is refused.
             b["content"] = QJsonArray{QJsonObject{{"value", "Ежедневно 00:00-01:00"}, {"type", 2}}};
         }},
        {"a member of an unknown type",
         [](QJsonObject& b) {
             // A type sent as text and the type 7 both count as unknown.
             b["content"] = QJsonArray{QJsonObject{{"value", "x"}, {"type", "0"}}, QJsonObject{{"type", 7}}};
         }},
        {"a line break in the name", [](QJsonObject& b) { b["name"] = "a\nb"; }},
        {"a NUL in the value", [](QJsonObject& b) { b["value"] = QString::fromUtf8("a\0b", 3); }},
        {"a carriage return in a member",
         [](QJsonObject& b) {
             // A carriage return inside a member's value is refused, like one in the book's own
             // texts.
             b["content"] = QJsonArray{QJsonObject{{"value", "10.7.7.7\r-A INPUT -j ACCEPT"}}};
         }},
        {"a line separator in a member's name",
         [](QJsonObject& b) {
             // U+2029, a paragraph separator, is refused in a member's name.
             b["content"] = QJsonArray{QJsonObject{{"value", "1.1.1.1"}, {"name", QString(QChar(0x2029))}}};
         }},
    };
    // add and edit share the common cases; add also needs a known type, and edit needs a known
    // book id of the book's own type.
    std::vector<Case> add = common;
    add.push_back({"no type", [](QJsonObject& b) { b.remove("type"); }});
    add.push_back({"an unknown type", [](QJsonObject& b) { b["type"] = 3; }});
    add.push_back({"no data", [](QJsonObject& b) { b = QJsonObject(); }});
    std::vector<Case> edit = common;
    edit.push_back({"no id", [](QJsonObject& b) { b.remove("id"); }});
    edit.push_back({"an unknown book", [](QJsonObject& b) { b["id"] = 999; }});
    // Book 7 is of type 0, so a type of 1 is refused.
    edit.push_back({"another type than the book's", [](QJsonObject& b) { b["type"] = 1; }});

    // Taken once: every refused request in both loops must leave exactly this state.
    const std::string before = State();
    for (const auto& [action, cases] : {std::pair{"add", add}, std::pair{"edit", edit}}) {
        for (const Case& test : cases) {
            SCOPED_TRACE(std::string(action) + ": " + test.name);
            // The same valid book of type 0 serves both actions, with id 7 for edit, before one
            // change spoils it.
            QJsonObject book{{"id", 7},
                             {"name", "Книга"},
                             {"value", "v"},
                             {"type", 0},
                             {"visible", true},
                             {"content", QJsonArray{member}},
                             {"exceptions", QJsonArray()}};
            test.change(book);
            // Every refusal gets the same message, whatever its cause.
            EXPECT_EQ(Serve("refbooks", action, book), Failure("Input data not correct."));
            EXPECT_EQ(State(), before);
        }
    }
}

// A failure half-way rolls everything back: the old book keeps its name and every member, and no rule
// that uses it silently widens.
TEST_F(RefBooksPageTest, AFailureHalfWayLeavesTheOldBook) {
    db.Exec(
        "CREATE TRIGGER refuse_boom BEFORE INSERT ON referencebook WHEN NEW.value = 'boom'"
        " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    const std::string before = State();
    const QJsonArray content{QJsonObject{{"value", "10.5.5.5"}}, QJsonObject{{"value", "boom"}}};
    EXPECT_EQ(Serve("refbooks", "edit", {{"id", 7}, {"name", "Новое"}, {"value", ""}, {"content", content}}),
              Failure("Internal error."));
    EXPECT_EQ(Serve("refbooks", "add",
                    {{"name", "Новая"}, {"value", ""}, {"type", 0}, {"visible", true}, {"content", content}}),
              Failure("Internal error."));
    EXPECT_EQ(State(), before);
    db.Exec("DROP TRIGGER refuse_boom;");
}

TEST_F(RefBooksPageTest, EditUpdatesItsOwnItemsInPlaceAndDropsTheOnesLeftOut) {
    db.Exec("INSERT INTO links (linktype, src, dst) VALUES (1, 7, 16);");  // book 16 inside book 7
    // Only 20 is one of book 7's own hidden members: its name and value are overwritten, while the
    // -1 entry becomes a new item.
    const QJsonArray content{
        QJsonObject{{"id", 20}, {"name", "10.0.0.10"}, {"value", "10.0.0.10"}, {"visible", false}},
        QJsonObject{{"id", -1}, {"name", "10.0.0.11"}, {"value", "10.0.0.11"}, {"visible", false}},
        // A named book inside it, and rule 7's own hidden item: linked, never renamed.
        QJsonObject{{"id", 16}, {"name", "16"}, {"value", "x"}, {"visible", false}},
        QJsonObject{{"id", 23}, {"name", "23"}, {"value", "x"}, {"visible", false}},
    };
    EXPECT_EQ(
        Serve("refbooks", "edit", {{"id", 7}, {"name", "Офис 2"}, {"value", "новое"}, {"content", content}}),
        QJsonObject({{"success", true}}));
    // The book keeps type 0 and visible 1, though the edit sends neither.
    EXPECT_EQ(Item(7), "Офис 2|новое|0|1");
    EXPECT_EQ(Item(20), "10.0.0.10|10.0.0.10|0|0");
    // Book 16 keeps its name, empty value and visible 1, though "16", "x" and false were sent.
    EXPECT_EQ(Item(16), "Склад||0|1");
    EXPECT_EQ(Item(23), "|10.9.9.9|0|0");
    const int created = std::stoi(db.Scalar("SELECT max(id) FROM referencebook"));
    EXPECT_EQ(Item(created), "10.0.0.11|10.0.0.11|0|0");
    // Sorted by dst, then linktype: 21 keeps only rule 7's 128 link, 23 gains a content link
    // beside rule 7's 64, and 22's exception link is gone.
    EXPECT_EQ(Links(7), "1:16 1:20 128:21 1:23 64:23 1:" + std::to_string(created));
    // 22 is gone with its last link; 21 stays, rule 7 still uses it.
    EXPECT_FALSE(Exists(22));
    EXPECT_EQ(Item(21), "|10.0.0.2|0|0");
    // One audit row, under the new name.
    EXPECT_EQ(AuditRows(), std::vector<std::string>({"45|41|Офис 2|"}));
}

// A member named by its id alone is linked as it is: the edit keeps each text that it does not send.
TEST_F(RefBooksPageTest, EditKeepsTheTextsOfAnOwnItemThatTheRequestLeavesOut) {
    // 20 sends only its id, 21 a new value, and 22 a new name.
    const QJsonArray content{QJsonObject{{"id", 20}}, QJsonObject{{"id", 21}, {"value", "10.0.0.12"}}};
    const QJsonArray exceptions{QJsonObject{{"id", 22}, {"name", "склад"}}};
    EXPECT_EQ(Serve("refbooks", "edit",
                    {{"id", 7},
                     {"name", "Офис"},
                     {"value", "офис"},
                     {"content", content},
                     {"exceptions", exceptions}}),
              QJsonObject({{"success", true}}));
    // 20 is untouched; 21's name stays empty while its value changes; 22 keeps its value.
    EXPECT_EQ(Item(20), "|10.0.0.1|0|0");
    EXPECT_EQ(Item(21), "|10.0.0.12|0|0");
    EXPECT_EQ(Item(22), "склад|10.0.0.3|0|0");
    // The links come out as before: each member keeps its place, and rule 7's links are kept.
    EXPECT_EQ(Links(7), "1:20 1:21 128:21 2:22 64:23");
}

// The engine knows the two reserved address books by their names, and the console's port-hiding rules
// name them by id: they keep both and are never deleted. Their members may change.
TEST_F(RefBooksPageTest, TheReservedBooksKeepTheirNamesTypesAndPlaces) {
    const std::string before = State();
    struct Case {
        const char* name;
        const char* action;
        QJsonObject data;
    };
    // Book 0 may not be renamed or re-typed, book 1 may not even take book 0's name, and neither
    // may be deleted.
    const std::vector<Case> refusals = {
        {"renaming book 0", "edit", {{"id", 0}, {"name", "Мой ноутбук"}, {"value", "Мой компьютер"}}},
        {"renaming book 1", "edit", {{"id", 1}, {"name", "Мой компьютер"}, {"value", "Мой компьютер"}}},
        {"re-typing book 0", "edit", {{"id", 0}, {"name", "Мой компьютер"}, {"value", ""}, {"type", 1}}},
        {"re-typing book 1", "edit", {{"id", 1}, {"name", "Другие компьютеры"}, {"value", ""}, {"type", 2}}},
        {"deleting book 0", "del", {{"id", 0}}},
        {"deleting book 1", "del", {{"id", 1}}},
    };
    for (const Case& k : refusals) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(Serve("refbooks", k.action, k.data), Failure("Input data not correct."));
        // Refusals change nothing, the audit count included.
        EXPECT_EQ(State(), before);
    }

    // The console sends its own display text as the value; the stored value stays what the engine reads.
    const QJsonArray exceptions{QJsonObject{{"value", "10.0.0.3"}, {"visible", false}}};
    // The display text with its exception list is sent as the value.
    EXPECT_EQ(Serve("refbooks", "edit",
                    {{"id", 0},
                     {"name", "Мой компьютер"},
                     {"value", "Мой компьютер Исключения: 10.0.0.3"},
                     {"type", 0},
                     {"content", QJsonArray()},
                     {"exceptions", exceptions}}),
              QJsonObject({{"success", true}}));
    // The stored value is the bare name, not the display text that was sent.
    EXPECT_EQ(Item(0), "Мой компьютер|Мой компьютер|0|1");
    const QJsonArray listed = Listed(0).value("exceptions").toArray();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].toObject().value("value").toString(), "10.0.0.3");
    // An edit without a type is accepted for book 1 too, and the named book 16 becomes its
    // content.
    EXPECT_EQ(Serve("refbooks", "edit",
                    {{"id", 1},
                     {"name", "Другие компьютеры"},
                     {"value", "Другие компьютеры"},
                     {"content", QJsonArray{QJsonObject{{"id", 16}}}}}),
              QJsonObject({{"success", true}}));
    // Afterwards book 1's only link is the new one.
    EXPECT_EQ(Links(1), "1:16");
    EXPECT_EQ(AuditRows(), std::vector<std::string>({"45|41|Мой компьютер|", "45|41|Другие компьютеры|"}));
}

TEST_F(RefBooksPageTest, EditKeepsTheBooksOwnTypeWhenTheRequestGivesNone) {
    // Book 8 is of type 1 and the request sends no type, so this member, which has none either, is
    // taken as a protocol.
    const QJsonArray content{QJsonObject{{"value", "TCP.any:443"}}};
    EXPECT_EQ(Serve("refbooks", "edit", {{"id", 8}, {"name", "Web"}, {"value", ""}, {"content", content}}),
              QJsonObject({{"success", true}}));
    const QJsonObject listed = Listed(8);
    ASSERT_EQ(listed.value("content").toArray().size(), 1);
    EXPECT_EQ(listed.value("content").toArray()[0].toObject().value("value").toString(), "TCP.any:443");
    // Sending no exceptions keeps none: 31 goes with its link, and so does 30, which the new
    // member replaced.
    EXPECT_EQ(listed.value("exceptions").toArray(), QJsonArray());
    EXPECT_FALSE(Exists(30));
    EXPECT_FALSE(Exists(31));
    EXPECT_EQ(Links(8), "256:8 4:" + db.Scalar("SELECT max(id) FROM referencebook"));  // rule 8 keeps book 8
}

// Book 7 and rule 7 share a number: deleting the book leaves every link of the rule, and the items
// that the rule still uses.
TEST_F(RefBooksPageTest, DeletingABookTouchesOnlyItsOwnLinks) {
    db.Exec("INSERT INTO links (linktype, src, dst) VALUES (1, 9, 24);");  // 24 is 16's and 9's
    EXPECT_EQ(Serve("refbooks", "del", {{"id", 7}}), QJsonObject({{"success", true}}));
    EXPECT_FALSE(Exists(7));
    // Only rule 7's links remain under src 7.
    EXPECT_EQ(Links(7), "128:21 64:23");
    // 20 and 22 had no other link and go with the book; 21 and 23 stay for rule 7.
    EXPECT_FALSE(Exists(20));
    EXPECT_FALSE(Exists(22));
    EXPECT_TRUE(Exists(21));
    EXPECT_TRUE(Exists(23));
    EXPECT_EQ(AuditRows(), std::vector<std::string>({"46|41|Офис|"}));

    // With 16 no longer holding 15, book 15 can be deleted.
    db.Exec("DELETE FROM links WHERE src = 16 AND dst = 15;");
    EXPECT_EQ(Serve("refbooks", "del", {{"id", 15}}), QJsonObject({{"success", true}}));
    EXPECT_TRUE(Exists(16));  // a named book inside it is not its to delete
    // Book 15 is gone, so nothing holds 16 any more.
    EXPECT_EQ(Serve("refbooks", "del", {{"id", 16}}), QJsonObject({{"success", true}}));
    EXPECT_TRUE(Exists(24));  // still book 9's
}

TEST_F(RefBooksPageTest, BooksInUseAndUnknownIdsAreNotDeleted) {
    const std::string before = State();
    struct Case {
        QJsonObject data;
        QString error;
    };
    // Any link to the id blocks deletion, whether from a rule (8, 21) or from a book (16). The
    // negative id here fails as a database error, while an unknown or absent id is bad input.
    const std::vector<Case> cases = {
        {{{"id", 8}}, "Exist links to reference."},   // rule 8 uses it
        {{{"id", 16}}, "Exist links to reference."},  // book 15 holds it
        {{{"id", 21}}, "Exist links to reference."}, {{{"id", -1}}, "Error db."},
        {{{"id", 999}}, "Input data not correct."},  {{}, "Input data not correct."},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(QJsonDocument(test.data).toJson().toStdString());
        EXPECT_EQ(Serve("refbooks", "del", test.data), Failure(test.error));
    }
    // None of these requests changes anything or is audited.
    EXPECT_EQ(State(), before);
}

TEST_F(RefBooksPageTest, ExistsTellsWhetherAnythingLinksToTheItem) {
    struct Case {
        QJsonObject data;
        QJsonObject answer;
    };
    // Only links with the id as destination count. An unknown id answers false rather than
    // failing, and the negative id tried gives a database error.
    const std::vector<Case> cases = {
        {{{"id", 8}}, {{"success", true}, {"exists", true}}},
        {{{"id", 21}}, {{"success", true}, {"exists", true}}},
        {{{"id", 7}}, {{"success", true}, {"exists", false}}},  // rule 7's links lead from 7, not to it
        {{{"id", 999}}, {{"success", true}, {"exists", false}}},
        {{{"id", -3}}, Failure("Error db.")},
        {{}, Failure("Input data not correct.")},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(QJsonDocument(test.data).toJson().toStdString());
        EXPECT_EQ(Serve("refbooks", "exists", test.data), test.answer);
    }
}

TEST_F(RefBooksPageTest, OnlyTheFiveActionsAreServed) {
    // Both errors come before any work and leave no audit row.
    EXPECT_EQ(Serve("refbooks", "", {}), Failure("Wrong request. Not exists 'action'."));
    // The delete action is named "del", so other spellings are unsupported.
    EXPECT_EQ(Serve("refbooks", "delete", {{"id", 1}}), Failure("Wrong request. Action not supported."));
    EXPECT_TRUE(AuditRows().empty());
    // Built outside the dispatcher, the page gives the same answers, and action names are
    // case-sensitive.
    ReferenceBooksPage page(db.config.RefBooks(), db.config.Rules(), db.config.Configuration(), audit);
    EXPECT_EQ(page.exec({}, "", {}), Failure("Wrong request. Not exists 'action'."));
    EXPECT_EQ(page.exec({}, "List", {}), Failure("Wrong request. Action not supported."));
}

}  // namespace
