/*
 * Tests the rules store against a database seeded with kRulesSql on top of the starting rows, so
 * every test gets fresh state from the fixture's own ConnectedDatabase. Rules are read back
 * through GetRules, and the file is also queried with raw SQL, so each check sees what was written
 * rather than only what the store reports. A rule's items are rows of links with the rule's id as
 * src: type 64 for sources, 128 for destinations, 256 for protocols and 512 for timetables. Book
 * membership links (types 1 to 32) use the same src column, which is why shared numbers matter
 * throughout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "connected_database.h"
#include "journal_rows.h"
#include "log_capture.h"
#include "traffic_journal_store.h"

namespace {

// Rules 10 to 13 with their items; book 12 and rule 12 share a number, as book and rule ids do.
const char* const kRulesSql = R"sql(
INSERT INTO referencebook (id, name, value, itemtype, visible) VALUES
    (12, 'Книга 12', '', 0, 1),
    (20, '', '10.0.0.5', 0, 0),
    (21, 'name with _underscore', '172.16.0.1', 0, 0),
    (22, '', '10.9.9.9', 0, 0),
    (23, '', 'member-of-12', 0, 0),
    (30, 'Серверы', '', 0, 1),
    (40, '', 'tcp.any:443', 1, 0),
    (50, 'Рабочее время', 'пн-пт 09:00-18:00', 2, 1);
INSERT INTO rules (id, type, action, name, enabled, fwmode, fwtype, [order], deleted) VALUES
    (10, '', 'ACCEPT', 'Web-доступ', 1, 0, 2, 1, 0),
    (11, '', 'LOG', 'O''Brien %50', 0, 1, 2, 2, 0),
    (12, '', 'DROP', 'Блокировка', 1, 0, 1, 0, 0),
    (13, '', 'DROP', 'Удалённое', 1, 0, 2, 3, 1);
INSERT INTO links (linktype, src, dst) VALUES
    (64, 10, 20), (128, 10, 30), (256, 10, 40), (64, 10, 999),
    (64, 12, 21), (512, 12, 50),
    (1, 30, 22),
    (1, 12, 23);
)sql";

// An item with only its id set; the links these tests expect are made from that id alone.
ReferenceBookValue Item(int id) {
    ReferenceBookValue item;
    item.id = id;
    return item;
}

QList<ReferenceBookValue> Items(std::initializer_list<int> ids) {
    QList<ReferenceBookValue> items;
    for (int id : ids) items.append(Item(id));
    return items;
}

// Keeps list order and repeats, so the checks see both the order of the items and any duplicates.
std::vector<int> Ids(const QList<ReferenceBookValue>& items) {
    std::vector<int> ids;
    for (const ReferenceBookValue& item : items) ids.push_back(item.id);
    return ids;
}

// A DROP rule of mode 2, type 2 and order 5. Mode 2 is one no seeded rule has, and the edit test
// reads these exact values back from the row.
AdvancedRuleValue Rule(const QString& name, std::initializer_list<int> src, std::initializer_list<int> dst,
                       std::initializer_list<int> protocols, std::initializer_list<int> timetables) {
    AdvancedRuleValue rule;
    rule.action = "DROP";
    rule.name = name;
    rule.enabled = true;
    rule.fwmode = 2;
    rule.fwtype = 2;
    rule.order = 5;
    rule.src = Items(src);
    rule.dst = Items(dst);
    rule.protocols = Items(protocols);
    rule.timetables = Items(timetables);
    return rule;
}

// Each test starts from its own copy of the seeded database, built when the fixture is
// constructed.
class Rules : public ::testing::Test {
  protected:
    // The rule's links as "type:dst" in link order.
    std::string Links(int src, const std::string& types = "64, 128, 256, 512") {
        // Links are ordered by link id, so the string shows write order. coalesce turns "no links"
        // into an empty string. Passing "1" or "1, 2, 4, 8, 16, 32" as types shows book membership
        // links instead of rule links.
        return c.files.Scalar(
            "SELECT coalesce(group_concat(linktype || ':' || dst, ' '), '') FROM (SELECT * FROM links WHERE "
            "src = " +
            std::to_string(src) + " AND linktype IN (" + types + ") ORDER BY id)");
    }
    // The default condition "1" counts every row of the table.
    std::string Count(const std::string& table, const std::string& where = "1") {
        return c.files.Scalar("SELECT count(*) FROM " + table + " WHERE " + where);
    }
    // An empty search and -1 for both mode and type list every rule not marked deleted. A missing
    // rule records a failure and returns an empty value, so the test goes on and reports its other
    // mismatches too.
    AdvancedRuleValue Listed(int id) {
        QList<AdvancedRuleValue> rules;
        EXPECT_TRUE(c.db.Rules().GetRules("", -1, -1, rules));
        for (const AdvancedRuleValue& rule : rules)
            if (rule.id == id) return rule;
        ADD_FAILURE() << "rule " << id << " not listed";
        return {};
    }

    ConnectedDatabase c{kRulesSql};
};

TEST_F(Rules, ListedRuleCarriesTheItemsItLinksTo) {
    // Rule 10 links (64,20), (128,30), (256,40) and (64,999). Each linked item arrives filled in
    // from referencebook, sorted into the list of its link type.
    const AdvancedRuleValue rule = Listed(10);
    EXPECT_EQ(rule.name, "Web-доступ");
    EXPECT_EQ(rule.action, "ACCEPT");
    EXPECT_TRUE(rule.enabled);
    EXPECT_EQ(rule.fwmode, 0);
    EXPECT_EQ(rule.fwtype, 2);
    EXPECT_EQ(rule.order, 1);
    // The link to item 999, which does not exist, is left out.
    EXPECT_EQ(Ids(rule.src), std::vector<int>{20});
    EXPECT_EQ(Ids(rule.dst), std::vector<int>{30});
    EXPECT_EQ(Ids(rule.protocols), std::vector<int>{40});
    EXPECT_TRUE(rule.timetables.isEmpty());
    EXPECT_EQ(rule.dst[0].name, "Серверы");
    EXPECT_TRUE(rule.dst[0].visible);
    // Book 30 has member 22 through a type 1 link, yet content stays empty: a listed rule's items
    // come without their own members.
    EXPECT_TRUE(rule.dst[0].content.isEmpty());
    EXPECT_EQ(rule.protocols[0].value, "tcp.any:443");
    EXPECT_EQ(rule.protocols[0].itemtype, 1);
    EXPECT_FALSE(rule.protocols[0].visible);

    // Book 12's member is not rule 12's item.
    const AdvancedRuleValue twelve = Listed(12);
    EXPECT_EQ(Ids(twelve.src), std::vector<int>{21});
    EXPECT_TRUE(twelve.dst.isEmpty());
    EXPECT_EQ(Ids(twelve.timetables), std::vector<int>{50});

    // Rule 11 has no link rows, so all four lists come back empty rather than failing.
    const AdvancedRuleValue unlinked = Listed(11);
    EXPECT_TRUE(unlinked.src.isEmpty() && unlinked.dst.isEmpty() && unlinked.protocols.isEmpty() &&
                unlinked.timetables.isEmpty());
}

TEST_F(Rules, SearchAndFilters) {
    // One GetRules call: -1 for fwmode or fwtype means no filter on it. The ids are the rules it
    // must return.
    struct Case {
        QString search;
        int fwmode;
        int fwtype;
        std::set<int> ids;
    };
    const std::vector<Case> cases = {
        {"", -1, -1, {1, 2, 3, 10, 11, 12}},
        {"", 0, -1, {1, 10, 12}},
        {"", 0, 2, {10}},
        {"", -1, 4, {1, 2, 3}},
        {"", 1, 2, {11}},
        {"web", -1, -1, {10}},  // ASCII letters in any case
        {"WEB-", -1, -1, {10}},
        {"доступ", -1, -1, {10}},
        {"ДОСТУП", -1, -1, {}},        // other letters as they are
        {"10.0.0.5", -1, -1, {10}},    // a source item's value
        {"Серверы", -1, -1, {10}},     // a destination book's name
        {":443", -1, -1, {10}},        // a protocol item
        {"Рабочее", -1, -1, {12}},     // a timetable book
        {"10.9.9.9", -1, -1, {}},      // a member of a linked book is one level further down
        {"member-of-12", -1, -1, {}},  // book 12's member, not rule 12's item
        {"O'Brien", -1, -1, {11}},     // an apostrophe is a plain character
        {"%", -1, -1, {11}},           // and so are % and _
        {"%5", -1, -1, {11}},
        {"_", -1, -1, {12}},
        {"Удалённое", -1, -1, {}},  // rules marked deleted are never listed
        {"по умолчанию", 1, -1, {2}},
        {".", -1, -1, {10, 12}},  // through two items of rule 10: listed once
        {"nothing like this", -1, -1, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.search.toStdString() + " " + std::to_string(test.fwmode) + " " +
                     std::to_string(test.fwtype));
        QList<AdvancedRuleValue> rules;
        ASSERT_TRUE(c.db.Rules().GetRules(test.search, test.fwmode, test.fwtype, rules));
        std::vector<int> ids;
        for (const AdvancedRuleValue& rule : rules) ids.push_back(rule.id);
        EXPECT_EQ(std::set<int>(ids.begin(), ids.end()), test.ids);
        // The set comparison alone would hide a rule listed twice. The "." case matches rule 10
        // through more than one item, so this size check is what proves it is listed once.
        EXPECT_EQ(ids.size(), test.ids.size());
        // Results come sorted by ascending order. Ties are allowed, for example the mode-0 listing
        // of rules 12, 1 and 10.
        for (int i = 1; i < rules.size(); ++i) EXPECT_LE(rules[i - 1].order, rules[i].order);
    }
}

TEST_F(Rules, AddedRuleIsStoredWithItsLinksInListOrder) {
    // The new id lies above the seeded rules. Each list entry becomes one link, repeats included,
    // in the order src, dst, protocols, timetables.
    const int id = c.db.Rules().AddRule(Rule("Новое", {20, 21}, {30}, {40, 40}, {50}));
    ASSERT_GT(id, 13);
    EXPECT_EQ(Links(id), "64:20 64:21 128:30 256:40 256:40 512:50");
    const AdvancedRuleValue rule = Listed(id);
    EXPECT_EQ(rule.name, "Новое");
    EXPECT_EQ(rule.fwmode, 2);
    EXPECT_EQ(Ids(rule.protocols), (std::vector<int>{40, 40}));

    AdvancedRuleValue own = Rule("Свой номер", {}, {}, {}, {});
    // An id set by the caller is used as given. A rule with four empty lists writes no links. The
    // type column stays NULL and deleted stays 0.
    own.id = 500;
    EXPECT_EQ(c.db.Rules().AddRule(own), 500);
    EXPECT_EQ(Links(500), "");
    EXPECT_EQ(c.files.Scalar("SELECT deleted || '|' || coalesce(type, 'none') FROM rules WHERE id = 500"),
              "0|none");
}

TEST_F(Rules, AddingIsAllOrNothing) {
    // A trigger makes any link to item 666 abort. The rule row and the earlier links are then
    // rolled back together, and SQLite's message reaches the log.
    c.files.Exec(
        "CREATE TRIGGER refuse_link BEFORE INSERT ON links WHEN NEW.dst = 666"
        " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    const std::string rulesBefore = Count("rules");
    const std::string linksBefore = Count("links");
    LogCapture log;
    // The failing link is the last one written.
    EXPECT_EQ(c.db.Rules().AddRule(Rule("Сломанное", {20}, {30}, {40}, {666})), -1);
    EXPECT_TRUE(log.Text().contains("refused"));
    EXPECT_EQ(Count("rules"), rulesBefore);
    EXPECT_EQ(Count("links"), linksBefore);
    EXPECT_EQ(Count("rules", "name = 'Сломанное'"), "0");

    // An id that a rule already has.
    AdvancedRuleValue taken = Rule("Занятый номер", {20}, {}, {}, {});
    // Adding under an id rule 10 already holds fails before any link is added. Rule 10's name and
    // its four links, including the one to item 999, stay as they were.
    taken.id = 10;
    EXPECT_EQ(c.db.Rules().AddRule(taken), -1);
    EXPECT_EQ(Links(10), "64:20 128:30 256:40 64:999");
    EXPECT_EQ(c.files.Scalar("SELECT name FROM rules WHERE id = 10"), "Web-доступ");
}

TEST_F(Rules, EditReplacesAllFourKindsOfLinksAndNothingElse) {
    AdvancedRuleValue edited = Rule("Блокировка 2", {22}, {20, 21}, {40}, {});
    edited.id = 12;
    edited.action = "LOG";
    edited.enabled = false;
    // type is set only here. EditRule must leave it, and deleted, untouched while it overwrites
    // action, name, enabled, fwmode, fwtype and order from the value.
    c.files.Exec("UPDATE rules SET type = 'keep' WHERE id = 12");
    ASSERT_TRUE(c.db.Rules().EditRule(edited));
    // Every old link of types 64 to 512 is gone and the new lists are written in the same order
    // AddRule uses.
    EXPECT_EQ(Links(12), "64:22 128:20 128:21 256:40");
    // Book 12's own member link has the same number and stays.
    EXPECT_EQ(Links(12, "1, 2, 4, 8, 16, 32"), "1:23");
    EXPECT_EQ(
        c.files.Scalar("SELECT action || '|' || name || '|' || enabled || '|' || fwmode || '|' || fwtype ||"
                       " '|' || [order] || '|' || type || '|' || deleted FROM rules WHERE id = 12"),
        "LOG|Блокировка 2|0|2|2|5|keep|0");

    // Four empty lists remove every link of the rule.
    AdvancedRuleValue bare = Rule("Без ссылок", {}, {}, {}, {});
    bare.id = 10;
    // The dangling link to item 999 goes too, since the edit removes by type and not by whether
    // the item exists.
    ASSERT_TRUE(c.db.Rules().EditRule(bare));
    EXPECT_EQ(Links(10), "");
}

TEST_F(Rules, EditOrDeleteOfAMissingRuleFailsAndWritesNothing) {
    const std::string links = c.files.Scalar("SELECT group_concat(id) FROM links");
    AdvancedRuleValue ghost = Rule("Призрак", {20}, {}, {}, {});
    // Neither call finds a rule row. No link changes, no delobjs row is added, and the name
    // out-parameter keeps whatever the caller put in it.
    ghost.id = 30;  // a book's number, no rule's
    EXPECT_FALSE(c.db.Rules().EditRule(ghost));
    QString name = "как было";
    EXPECT_FALSE(c.db.Rules().DeleteRule(30, name));
    EXPECT_EQ(name, "как было");
    EXPECT_EQ(c.files.Scalar("SELECT group_concat(id) FROM links"), links);
    EXPECT_EQ(Count("delobjs"), "0");
    EXPECT_EQ(Count("rules", "name = 'Призрак'"), "0");
}

TEST_F(Rules, DeletedRuleKeepsItsNameInTheTrafficJournal) {
    // A journal row that the store later attributes to rule 12, as the ruleName check below shows.
    InsertJournalRows(c.files.JournalPath(),
                      {{"2024-05-01 10:00:00", "10.0.0.5:40000", "10.0.0.1:443", 12, 6, 4}});
    QString name;
    // The row is removed, not flagged as deleted. Its name comes back through the out-parameter
    // and is also recorded in delobjs with type 3, which is where the journal finds it afterwards.
    ASSERT_TRUE(c.db.Rules().DeleteRule(12, name));
    EXPECT_EQ(name, "Блокировка");
    EXPECT_EQ(Count("rules", "id = 12"), "0");
    EXPECT_EQ(Links(12), "");
    // Rule 12's links are removed, but book 12's member link with the same src stays.
    EXPECT_EQ(Links(12, "1"), "1:23");
    // Its items stay for the cleanup of hidden items.
    EXPECT_EQ(Count("referencebook", "id IN (21, 50)"), "2");
    EXPECT_EQ(c.files.Scalar("SELECT id || '|' || type || '|' || name FROM delobjs"), "12|3|Блокировка");

    // The journal names a rule that no longer exists from delobjs and adds the suffix "(удален)".
    // GetRuleAction gives that same name together with LOG as the action.
    TrafficJournalStore log(c.db.Rules(), 2000);
    log.ConnectLog(Q(c.files.JournalPath()));
    QList<TrafficJournalValue> groups;
    ASSERT_TRUE(log.GetTrafficJournalEvents(groups, 1000, -1, -1, "", "", "", "", "", -1));
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].ruleName, "Блокировка(удален)");
    EXPECT_EQ(c.db.Rules().GetRuleAction(12), std::make_pair(QString("Блокировка(удален)"), QString("LOG")));
}

TEST_F(Rules, LinksOfOneNumberAreToldApartByTheirType) {
    // Rule 10 uses item 20 as a source; book 10 would take item 20 as a member: two links.
    ASSERT_TRUE(c.db.Rules().AddLink(10, 20, 1));
    EXPECT_EQ(Links(10, "1, 64"), "64:20 64:999 1:20");
    // The same link again is stored once.
    ASSERT_TRUE(c.db.Rules().AddLink(10, 20, 1));
    EXPECT_EQ(Count("links", "src = 10 AND dst = 20"), "2");

    bool exists = false;
    // IfExistsLink looks at whether any link of any type has the item as dst. Book 12 only ever
    // appears as a src, so it counts as unused. For id -1 the call fails and leaves exists as it
    // was.
    ASSERT_TRUE(c.db.Rules().IfExistsLink(22, exists));  // used by a book only
    EXPECT_TRUE(exists);
    ASSERT_TRUE(c.db.Rules().IfExistsLink(40, exists));  // used by a rule only
    EXPECT_TRUE(exists);
    ASSERT_TRUE(c.db.Rules().IfExistsLink(50, exists));
    EXPECT_TRUE(exists);
    ASSERT_TRUE(c.db.Rules().IfExistsLink(12, exists));  // book 12 is used by nothing
    EXPECT_FALSE(exists);
    exists = true;
    EXPECT_FALSE(c.db.Rules().IfExistsLink(-1, exists));
    EXPECT_TRUE(exists);

    // DeleteLink takes -1 as "any" for src, dst and type, but it refuses when both src and dst are
    // -1. A call that matches no rows still succeeds.
    EXPECT_FALSE(c.db.Rules().DeleteLink(-1, -1, 1));
    EXPECT_TRUE(c.db.Rules().DeleteLink(10, 777, -1));  // matches nothing
    ASSERT_TRUE(c.db.Rules().DeleteLink(10, -1, 1));
    EXPECT_EQ(Links(10, "1, 64"), "64:20 64:999");
    // With only dst given, the link to item 40 is removed whatever its source and type.
    ASSERT_TRUE(c.db.Rules().DeleteLink(-1, 40, -1));
    EXPECT_EQ(Count("links", "dst = 40"), "0");
    EXPECT_EQ(Links(10), "64:20 128:30 64:999");
}

}  // namespace
