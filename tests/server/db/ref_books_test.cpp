#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connected_database.h"
#include "reference_item_types.h"

namespace {

// Books of each item type; rule 7 and book 7 share a number, as rule and book ids do.
const char* const kBooksSql = R"sql(
INSERT INTO referencebook (id, name, value, itemtype, visible) VALUES
    (7, 'Офис', '', 0, 1),
    (8, 'Web', 'tcp.any:80', 1, 1),
    (9, 'Рабочее время', 'пн-пт', 2, 1),
    (14, 'O''Neil 100%', '', 0, 1),
    (15, 'hidden Офис', '', 0, 0),
    (20, '', '10.0.0.1', 0, 0),
    (21, '', '10.0.0.2', 0, 0),
    (22, '', '10.0.0.3', 0, 0),
    (23, '', '10.0.0.4', 0, 0),
    (30, '', 'tcp.any:8080', 1, 0),
    (31, '', 'udp.any:53', 1, 0),
    (40, '', 'сб-вс', 2, 0);
INSERT INTO rules (id, action, name, fwmode, fwtype) VALUES (7, 'DROP', 'Правило 7', 0, 2);
INSERT INTO links (linktype, src, dst) VALUES
    (1, 7, 20), (1, 7, 21), (2, 7, 22),
    (4, 8, 30), (8, 8, 31),
    (16, 9, 40),
    (64, 7, 23), (128, 7, 21), (256, 7, 8),
    (1, 14, 7);
)sql";

std::vector<int> Ids(const QList<ReferenceBookValue>& items) {
    std::vector<int> ids;
    for (const ReferenceBookValue& item : items) ids.push_back(item.id);
    return ids;
}

class RefBooks : public ::testing::Test {
  protected:
    std::string Links(const std::string& where) {
        return c.files.Scalar(
            "SELECT coalesce(group_concat(linktype || ':' || src || '>' || dst, ' '), '') FROM"
            " (SELECT * FROM links WHERE " +
            where + " ORDER BY id)");
    }
    std::string ItemIds() {
        return c.files.Scalar("SELECT group_concat(id, ',') FROM (SELECT id FROM referencebook ORDER BY id)");
    }

    ConnectedDatabase c{kBooksSql};
};

TEST_F(RefBooks, NamedBooksByFilterAndItemType) {
    struct Case {
        QString filter;
        int itemtype;
        std::vector<int> ids;
    };
    const std::vector<Case> cases = {
        {"", -1, {0, 1, 7, 8, 9, 14}},  // hidden items never
        {"", 0, {0, 1, 7, 14}},         // 0 is a type like the others
        {"", 1, {8}},
        {"", 2, {9}},
        {"", 5, {}},
        {"Офис", -1, {7}},
        {"офис", -1, {}},  // letters other than ASCII as they are
        {"WEB", -1, {8}},  // ASCII letters in any case
        {"any:80", -1, {8}},
        {"компьютер", 0, {0, 1}},
        {"компьютер", 1, {}},
        {"'", -1, {14}},  // an apostrophe, % and _ are plain characters
        {"0%", -1, {14}},
        {"_", -1, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.filter.toStdString() + " " + std::to_string(test.itemtype));
        QList<ReferenceBookValue> list;
        ASSERT_TRUE(c.db.RefBooks().GetRootRefBooks(list, test.filter, test.itemtype));
        EXPECT_EQ(Ids(list), test.ids);
    }
    QList<ReferenceBookValue> list{ReferenceBookValue()};
    ASSERT_TRUE(c.db.RefBooks().GetRootRefBooks(list, "Web", -1));
    ASSERT_EQ(list.size(), 2);  // appended to what was there
    EXPECT_EQ(list[1].name, "Web");
    EXPECT_EQ(list[1].value, "tcp.any:80");
    EXPECT_EQ(list[1].itemtype, 1);
    EXPECT_TRUE(list[1].visible);
}

TEST_F(RefBooks, MembersComeThroughTheBooksOwnLinkTypes) {
    struct Case {
        int book;
        std::vector<int> content;
        std::vector<int> exceptions;
    };
    const std::vector<Case> cases = {
        {7, {20, 21}, {22}},                                              // not rule 7's items 21, 23 and 8
        {8, {30}, {31}},     {9, {40}, {}}, {14, {7}, {}}, {20, {}, {}},  // an item without members
        {999, {}, {}},                                                    // no such item
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.book);
        QList<ReferenceBookValue> content;
        QList<ReferenceBookValue> exceptions;
        ASSERT_TRUE(c.db.RefBooks().GetRefBookMembers(test.book, content, exceptions));
        EXPECT_EQ(Ids(content), test.content);
        EXPECT_EQ(Ids(exceptions), test.exceptions);
    }
    // By link type alone a number means both the book and the rule.
    QList<ReferenceBookValue> all;
    ASSERT_TRUE(c.db.RefBooks().GetChildRefBooks(all, 7, -1));
    EXPECT_EQ(Ids(all), (std::vector<int>{8, 20, 21, 21, 22, 23}));
    QList<ReferenceBookValue> included;
    ASSERT_TRUE(c.db.RefBooks().GetChildRefBooks(included, 7, IncludedLinkType(kItemAddresses)));
    EXPECT_EQ(Ids(included), (std::vector<int>{20, 21}));
    EXPECT_EQ(included[0].value, "10.0.0.1");
    EXPECT_FALSE(included[0].visible);
}

TEST_F(RefBooks, DeletingABookLeavesTheRuleOfTheSameNumberAlone) {
    QString name;
    ASSERT_TRUE(c.db.RefBooks().DelRefBook(7, name));
    EXPECT_EQ(name, "Офис");
    // Its member links and the link of book 14 to it are gone; rule 7 keeps its three links.
    EXPECT_EQ(Links("src = 7 OR dst = 7"), "64:7>23 128:7>21 256:7>8");
    EXPECT_EQ(c.files.Scalar("SELECT count(*) FROM referencebook WHERE id = 7"), "0");

    // The members stay hidden until the cleanup; it takes only those nothing links to any more.
    EXPECT_EQ(ItemIds(), "0,1,8,9,14,15,20,21,22,23,30,31,40");
    ASSERT_TRUE(c.db.RefBooks().DelUnvisibleRefBook());
    EXPECT_EQ(ItemIds(), "0,1,8,9,14,21,23,30,31,40");  // 21 and 23 are rule 7's; named 14 stays
}

TEST_F(RefBooks, HiddenMembersGoOnlyOnceUnlinked) {
    // An edit that drops member 21 and keeps 20 (as the page re-links them).
    ASSERT_TRUE(c.db.Rules().DeleteLink(7, -1, kLinkAddressesIncluded));
    ASSERT_TRUE(c.db.Rules().AddLink(7, 20, kLinkAddressesIncluded));
    ASSERT_TRUE(c.db.RefBooks().DelUnvisibleRefBook());
    EXPECT_EQ(ItemIds(), "0,1,7,8,9,14,20,21,22,23,30,31,40");  // 21 is still rule 7's destination

    AdvancedRuleValue rule;
    rule.id = 7;
    rule.action = "DROP";
    rule.name = "Правило 7";
    ASSERT_TRUE(c.db.Rules().EditRule(rule));
    ASSERT_TRUE(c.db.RefBooks().DelUnvisibleRefBook());
    EXPECT_EQ(ItemIds(), "0,1,7,8,9,14,20,22,30,31,40");
}

TEST_F(RefBooks, AddEditAndDeleteOneItem) {
    ReferenceBookValue item;
    item.name = "Новая";
    item.value = "192.168.0.0/24";
    item.itemtype = kItemAddresses;
    item.visible = true;
    const int id = c.db.RefBooks().AddRefBook(item, false);
    ASSERT_GT(id, 40);
    EXPECT_EQ(
        c.files.Scalar("SELECT name || '|' || value || '|' || itemtype || '|' || visible FROM referencebook"
                       " WHERE id = " +
                       std::to_string(id)),
        "Новая|192.168.0.0/24|0|1");

    item.id = 500;
    EXPECT_EQ(c.db.RefBooks().AddRefBook(item, false), 500);
    EXPECT_EQ(c.db.RefBooks().AddRefBook(item, false), -1);  // taken
    const int fresh = c.db.RefBooks().AddRefBook(item, true);
    EXPECT_GT(fresh, 500);

    ReferenceBookValue edited;
    edited.id = 500;
    edited.name = "Изменённая";
    edited.value = "10.1.1.1";
    edited.itemtype = kItemTimetables;
    edited.visible = false;
    ASSERT_TRUE(c.db.RefBooks().EditRefBook(edited));
    EXPECT_EQ(
        c.files.Scalar("SELECT name || '|' || value || '|' || itemtype || '|' || visible FROM referencebook"
                       " WHERE id = 500"),
        "Изменённая|10.1.1.1|0|1");

    const std::string items = ItemIds();
    edited.id = 999;
    EXPECT_FALSE(c.db.RefBooks().EditRefBook(edited));
    QString name = "как было";
    EXPECT_FALSE(c.db.RefBooks().DelRefBook(999, name));
    EXPECT_EQ(name, "как было");
    EXPECT_EQ(ItemIds(), items);
}

}  // namespace
