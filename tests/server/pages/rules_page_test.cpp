/*
 * Exercises the rules page through the dispatcher against a database seeded with one visible
 * reference book and one hidden member for each of three item types, checking what "add", "edit",
 * "del", "list" and "apply" store, answer and audit. NewRule and Items build request objects, and
 * Add sends one and expects success. The fixture reads back a rule's row, its rule links (link
 * types 64 and above) and a State snapshot of rules, links, audit count and delobjs count.
 * Comparing State before and after a request shows that a refused request stored and audited
 * nothing.
 */
#include "rules_page.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonDocument>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "dispatched_page_test.h"
#include "st_settings.h"

namespace {

// A book of each item type with one hidden member each.
const char* const kBooksSql = R"sql(
INSERT INTO referencebook (id, name, value, itemtype, visible) VALUES
    (50, 'Сеть офиса', '', 0, 1), (51, '', '10.0.0.0/24', 0, 0),
    (60, 'Web', '', 1, 1), (61, '', 'TCP.any:80', 1, 0),
    (70, 'Рабочее время', '', 2, 1), (71, '', '08:00-17:00 по Пн, Вт', 2, 0);
INSERT INTO links (linktype, src, dst) VALUES (1, 50, 51), (4, 60, 61), (16, 70, 71);
)sql";

// Every item gets type 0, whatever book its id names. An empty id list gives an empty array, which
// the edit test shows is stored as no links for that list.
QJsonArray Items(std::initializer_list<int> ids) {
    QJsonArray items;
    for (int id : ids) items.append(QJsonObject{{"id", id}, {"type", 0}});
    return items;
}

// A complete valid rule with all ten keys that RefusedRulesChangeNothing removes one by one: src
// names book 50, protocol book 60, timetable book 70 and dst item 0. The action is passed as
// given; the first test shows "drop" stored as DROP.
QJsonObject NewRule(const QString& name, const QString& action = "DROP") {
    return {{"action", action},
            {"name", name},
            {"enabled", true},
            {"fwmode", 1},
            {"fwtype", 2},
            {"order", 5},
            {"src", Items({50})},
            {"dst", Items({0})},
            {"protocol", Items({60})},
            {"timetable", Items({70})}};
}

// The constructor seeds the books, so every test starts with items 50 to 71 and their member links
// of types 1, 4 and 16 before any rule is added.
class RulesPageTest : public DispatchedPageTest {
  protected:
    RulesPageTest() { db.Exec(kBooksSql); }

    // The rule links of `rule` as "linktype:item", in insertion order.
    std::string Links(int rule) const {
        // Link types below 64 tie books to their members, so the filter keeps only the rule's own
        // links. coalesce turns the NULL of a rule with no links into an empty string, which the
        // delete test compares against.
        return db.Scalar(
            "SELECT coalesce(group_concat(linktype || ':' || dst, ' '), '') FROM (SELECT * FROM links"
            " WHERE src = " +
            std::to_string(rule) + " AND linktype >= 64 ORDER BY id)");
    }
    // Joins the stored scalars with '|', order bracketed because it is an SQL keyword;
    // NewRule("x") stored reads "DROP|x|1|1|2|5".
    std::string Row(int rule) const {
        return db.Scalar(
            "SELECT action || '|' || name || '|' || enabled || '|' || fwmode || '|' || fwtype || '|' ||"
            " [order] FROM rules WHERE id = " +
            std::to_string(rule));
    }
    // A failed add reports the page's error text and then returns 0, since toInt of a missing
    // "rule" is 0.
    int Add(const QJsonObject& rule) {
        const QJsonObject answer = Serve("rules", "add", rule);
        EXPECT_TRUE(answer.value("success").toBool()) << answer.value("error").toString().toStdString();
        return answer.value("rule").toInt();
    }
    // Everything that a refused request must leave as it was.
    std::string State() const {
        // One string for all rules, all links and the audit and delobjs counts, so any insert,
        // update, deletion record or audit row changes it.
        return db.Scalar(
            "SELECT (SELECT group_concat(id || action || name || enabled || fwmode, ',') FROM rules)"
            " || '/' || (SELECT group_concat(linktype || ':' || src || '>' || dst, ',') FROM links)"
            " || '/' || (SELECT count(*) FROM audit) || '/' || (SELECT count(*) FROM delobjs)");
    }
};

TEST_F(RulesPageTest, AddedRuleIsStoredListedAndAuditedWithoutTheApplicationMark) {
    // The action goes in lower case and the name ends in the [:app] mark, to see both normalised
    // on storage and in the audit row.
    const QJsonObject answer = Serve("rules", "add", NewRule("Запретить web[:app]", "drop"));
    // keys() comes back sorted, so this asserts that the answer holds exactly "rule" and
    // "success".
    ASSERT_EQ(answer.keys(), QStringList({"rule", "success"}));
    const int id = answer.value("rule").toInt();
    // Ids 1 to 3 are the shipped default rules, as the list test shows, so a new rule gets a
    // larger id.
    EXPECT_GT(id, 3);
    EXPECT_EQ(Row(id), "DROP|Запретить web[:app]|1|1|2|5");
    // One link per list in the order src 64, dst 128, protocol 256, timetable 512, each pointing
    // at the item sent.
    EXPECT_EQ(Links(id), "64:50 128:0 256:60 512:70");

    QJsonObject later = NewRule("[:app]начало");
    later["order"] = 6;
    const int marked = Add(later);
    // Both adds are audited with event 16; the trailing [:app] is dropped from the first name
    // while the leading one of the second stays.
    EXPECT_EQ(AuditRows(), std::vector<std::string>({"16|41|Запретить web|", "16|41|[:app]начало|"}));

    const QJsonArray rules = Serve("rules", "list", {{"fwmode", 1}}).value("rules").toArray();
    ASSERT_EQ(rules.size(), 3);  // the shipped default rule of mode 1 first (order 0)
    EXPECT_EQ(rules[0].toObject().value("id").toInt(), 2);
    // The later rule has order 6 against 5, so it lists after the first.
    EXPECT_EQ(rules[2].toObject().value("id").toInt(), marked);
    const QJsonObject listed = rules[1].toObject();
    EXPECT_EQ(listed.value("name").toString(), "Запретить web[:app]");
    EXPECT_EQ(listed.keys(), QStringList({"action", "dst", "enabled", "fwmode", "fwtype", "id", "name",
                                          "order", "protocol", "src", "timetable", "type"}));
    // A listed item is expanded from its book with name, type and value, plus content and
    // exceptions arrays.
    EXPECT_EQ(listed.value("src").toArray(), QJsonArray({QJsonObject{{"id", 50},
                                                                     {"name", "Сеть офиса"},
                                                                     {"type", 0},
                                                                     {"value", ""},
                                                                     {"content", QJsonArray()},
                                                                     {"exceptions", QJsonArray()}}}));
    EXPECT_EQ(listed.value("protocol").toArray()[0].toObject().value("name").toString(), "Web");
    EXPECT_EQ(listed.value("timetable").toArray()[0].toObject().value("id").toInt(), 70);
}

// Scalars of the wrong type are not refused: text for enabled and fwmode and an array for order
// are stored as 0, and an empty src only leaves the 64 link out.
TEST_F(RulesPageTest, ScalarsOfTheWrongTypeReadAsZeroOrFalse) {
    QJsonObject rule = NewRule("Неверные типы");
    rule["enabled"] = "yes";
    rule["fwmode"] = "2";
    rule["order"] = QJsonArray{1};
    rule["src"] = QJsonArray();
    const int id = Add(rule);
    EXPECT_EQ(Row(id), "DROP|Неверные типы|0|0|2|0");
    EXPECT_EQ(Links(id), "128:0 256:60 512:70");
}

// Nothing of a refused rule is stored, neither by "add" nor by "edit" of an existing rule: above all no
// rule that lacks a condition the request meant it to have.
TEST_F(RulesPageTest, RefusedRulesChangeNothing) {
    // The rule that every "edit" case targets; its name must survive each refused edit.
    const int existing = Add(NewRule("Есть"));
    using Change = std::function<void(QJsonObject&)>;
    struct Case {
        std::string name;
        Change change;
        // Every case but the unknown action expects this error. The unknown action's error shows
        // the action already upper-cased.
        QString error = "Input data error";
    };
    std::vector<Case> cases = {
        {"no data", [](QJsonObject& r) { r = QJsonObject(); }},
        {"a list that is not an array", [](QJsonObject& r) { r["src"] = "50"; }},
        {"an item that is not an object", [](QJsonObject& r) { r["protocol"] = QJsonArray{60}; }},
        {"an item without an id",
         [](QJsonObject& r) {
             r["dst"] = QJsonArray{QJsonObject{{"type", 0}}};
         }},
        {"an id as text",
         [](QJsonObject& r) {
             r["protocol"] = QJsonArray{QJsonObject{{"id", "60"}}};
         }},
        {"a fractional id",
         [](QJsonObject& r) {
             r["protocol"] = QJsonArray{QJsonObject{{"id", 60.5}}};
         }},
        {"an unknown item",
         [](QJsonObject& r) {
             r["src"] = Items({50, 999});
         }},
        {"an address among the protocols", [](QJsonObject& r) { r["protocol"] = Items({50}); }},
        {"a protocol among the timetables", [](QJsonObject& r) { r["timetable"] = Items({60}); }},
        {"a hidden protocol among the addresses", [](QJsonObject& r) { r["dst"] = Items({61}); }},
        {"a line break in the name", [](QJsonObject& r) { r["name"] = "две\nстроки"; }},
        {"a carriage return in the name", [](QJsonObject& r) { r["name"] = "две\rстроки"; }},
        {"a NUL in the name", [](QJsonObject& r) { r["name"] = QString::fromUtf8("a\0b", 3); }},
        {"a line separator in the name",
         [](QJsonObject& r) { r["name"] = QString("a") + QChar(0x2028) + "b"; }},
        {"an unknown action", [](QJsonObject& r) { r["action"] = "allow"; }, "Action 'ALLOW' not allow"},
    };
    // One more case per key, each removing that key, so all ten keys are required by both add and
    // edit.
    for (const char* key :
         {"src", "dst", "action", "name", "protocol", "timetable", "enabled", "fwmode", "fwtype", "order"}) {
        cases.push_back({std::string("no ") + key, [key](QJsonObject& r) { r.remove(key); }});
    }
    // The snapshot is taken once for all cases, so a single stray write or audit row in any case
    // makes every later comparison fail too.
    const std::string before = State();
    for (const char* action : {"add", "edit"}) {
        for (const Case& test : cases) {
            SCOPED_TRACE(std::string(action) + ": " + test.name);
            QJsonObject rule = NewRule("Новое имя");
            // The id is set before the change runs, so "no data" removes it as well.
            if (action == std::string("edit")) rule["id"] = existing;
            test.change(rule);
            EXPECT_EQ(Serve("rules", action, rule), Failure(test.error));
            EXPECT_EQ(State(), before);
        }
    }
    // A valid rule without an id is still refused by edit and changes nothing.
    QJsonObject withoutId = NewRule("Новое имя");
    EXPECT_EQ(Serve("rules", "edit", withoutId), Failure("Input data error"));
    EXPECT_EQ(State(), before);
}

TEST_F(RulesPageTest, EditReplacesTheRuleAndAllFourListsOnly) {
    const int id = Add(NewRule("Было"));
    // Changes name, action, mode and every list at once, so that each replaced column and link can
    // be checked.
    QJsonObject rule = NewRule("Стало[:app]", "accept");
    rule["id"] = id;
    rule["src"] = QJsonArray();
    // Both dst items are kept, in the order they were sent.
    rule["dst"] = Items({51, 1});
    rule["protocol"] = QJsonArray();
    rule["timetable"] = QJsonArray();
    rule["fwmode"] = 2;
    // Unlike add, a successful edit answers with "success" alone.
    EXPECT_EQ(Serve("rules", "edit", rule), QJsonObject({{"success", true}}));
    EXPECT_EQ(Row(id), "ACCEPT|Стало[:app]|1|2|2|5");
    // The emptied lists leave no 64, 256 or 512 links: the old ones are removed, not kept beside
    // the new.
    EXPECT_EQ(Links(id), "128:51 128:1");
    // The book member links are below 64 and must come through the edit unchanged.
    EXPECT_EQ(
        db.Scalar(
            "SELECT group_concat(linktype || ':' || src || '>' || dst, ' ') FROM links WHERE linktype < 64"),
        "1:50>51 4:60>61 16:70>71");
    // Edit is audited with event 17 and the name as sent, its [:app] mark included.
    EXPECT_EQ(AuditRows().back(), "17|41|Стало[:app]|");

    // An id with no rule behind it fails and adds no audit row.
    rule["id"] = 99999;
    const int audits = int(AuditRows().size());
    EXPECT_EQ(Serve("rules", "edit", rule), Failure("Failed create rule"));
    EXPECT_EQ(int(AuditRows().size()), audits);
}

TEST_F(RulesPageTest, DeletedRuleLeavesItsNameForTheTrafficJournal) {
    const int id = Add(NewRule("Удаляемое[:app]"));
    EXPECT_EQ(Serve("rules", "del", {{"id", id}}), QJsonObject({{"success", true}}));
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM rules WHERE id = " + std::to_string(id)), "0");
    EXPECT_EQ(Links(id), "");
    // delobjs keeps the id, type 3 and the full name, mark included, after the rule itself is
    // gone.
    EXPECT_EQ(db.Scalar("SELECT id || '|' || type || '|' || name FROM delobjs"),
              std::to_string(id) + "|3|Удаляемое[:app]");
    // Delete is audited with event 18 and the full name.
    EXPECT_EQ(AuditRows().back(), "18|41|Удаляемое[:app]|");
    // The books it used stay.
    EXPECT_EQ(Count("referencebook"), 8);

    // Deleting the same id again, naming the rule instead of giving its id, and sending no data
    // are all refused without a change.
    const std::string before = State();
    EXPECT_EQ(Serve("rules", "del", {{"id", id}}), Failure("Failed delete rule"));
    EXPECT_EQ(Serve("rules", "del", {{"name", "Удаляемое"}}), Failure("Input data error"));
    EXPECT_EQ(Serve("rules", "del", {}), Failure("Input data error"));
    EXPECT_EQ(State(), before);
}

TEST_F(RulesPageTest, ListFiltersByModeClassAndSearch) {
    const int web = Add(NewRule("Доступ"));
    QJsonObject other = NewRule("Другой");
    // This rule differs from web in mode (0), has no protocol book for "web" to match, and sorts
    // earlier with order 1.
    other["fwmode"] = 0;
    other["protocol"] = QJsonArray();
    other["order"] = 1;
    const int plain = Add(other);
    struct Case {
        QJsonObject filter;
        std::vector<int> ids;  // ascending by order; the three default rules share order 0
    };
    // Mode or type of -1 filters nothing, the same as leaving them out; the expected ids are
    // sorted by (order, id).
    const std::vector<Case> cases = {
        {{}, {1, 2, 3, plain, web}},
        {{{"fwmode", -1}, {"fwtype", -1}}, {1, 2, 3, plain, web}},
        {{{"fwmode", 0}}, {1, plain}},
        {{{"fwtype", 4}}, {1, 2, 3}},
        {{{"fwmode", 1}, {"fwtype", 2}}, {web}},
        {{{"search", "web"}}, {web}},  // the name of a protocol book it uses
        {{{"search", "Друг"}}, {plain}},
        {{{"search", "нет такого"}}, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(QJsonDocument(test.filter).toJson().toStdString());
        const QJsonObject answer = Serve("rules", "list", test.filter);
        ASSERT_TRUE(answer.value("success").toBool());
        // Only the order is checked for sorting, since rules of equal order may come in any
        // sequence; sorting by (order, id) afterwards makes the comparison independent of that
        // sequence.
        std::vector<std::pair<int, int>> listed;  // (order, id)
        for (const QJsonValue& rule : answer.value("rules").toArray())
            listed.emplace_back(rule.toObject().value("order").toInt(), rule.toObject().value("id").toInt());
        EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end(),
                                   [](const auto& a, const auto& b) { return a.first < b.first; }));
        std::sort(listed.begin(), listed.end());
        std::vector<int> ids;
        for (const auto& [order, id] : listed) ids.push_back(id);
        EXPECT_EQ(ids, test.ids);
    }
}

TEST_F(RulesPageTest, ApplyRaisesOneMarkerForEveryRole) {
    // The marker path is placed in the fixture's file system, and the check below looks for the
    // file there.
    const QString marker = fs->Place(st::Settings::rulesMarkerPath_);
    for (int role : {1, 2, 4}) {
        SCOPED_TRACE(role);
        // Extra data is ignored, and roles 1, 2 and 4 may all apply; none of them is audited.
        EXPECT_EQ(Serve("rules", "apply", {{"ignored", 1}}, role), QJsonObject({{"success", true}}));
        EXPECT_TRUE(QFileInfo(marker).isFile());
    }
    EXPECT_TRUE(AuditRows().empty());

    TempFolder elsewhere;
    // With fs rooted at a folder that does not exist, creating the marker fails and the page
    // reports it.
    fs = std::make_shared<FolderFs>(elsewhere / "missing");  // no folder to make the marker's in
    EXPECT_EQ(Serve("rules", "apply", {}), Failure("File not created"));
}

TEST_F(RulesPageTest, OnlyTheFiveActionsAreServed) {
    // Through the dispatcher too, for every role that may use the page: the page's answer, nothing done.
    for (int role : {1, 2, 4}) EXPECT_EQ(Serve("rules", "List", {}, role), Failure("Action is wrong: List"));
    EXPECT_TRUE(AuditRows().empty());
    // Built directly with the fixture's dependencies, so exec can be called without the dispatcher
    // and its role check.
    RulesPage page(fs, db.config.Rules(), db.config.Configuration(), audit);
    EXPECT_EQ(page.exec({}, "List", {}), Failure("Action is wrong: List"));
    // An empty action gets the same refusal, with nothing after the colon.
    EXPECT_EQ(page.exec({}, "", {}), Failure("Action is wrong: "));
}

}  // namespace
