/*
 * End-to-end tests of RulesModel against the fake console server. The fixture logs in and serves a
 * fixed listing of mode 1, class 2 rules with success for every change. Load sets both properties,
 * waits for the listing and clears the recorded requests, so each test sees only the calls it
 * causes. The model stages additions and edits locally and sends them on applyRules; deletions go
 * out at once. After either it applies and lists again. The tests check the rows and roles shown,
 * the exact requests sent, the errors reported and what stays staged after a refusal, a reload or
 * a lost connection.
 */
#include "rules_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console_test.h"
#include "gate.h"
#include "model_test_support.h"

namespace {

using Calls = std::vector<std::string>;

// The answer the fake server gives for a change that succeeds.
const QJsonObject kDone{{"success", true}};

// A refusal carrying error, which the model reports after the rule's name, as in "Bad: Input data
// error".
QJsonObject Refused(const char* error) {
    return {{"success", false}, {"error", error}};
}

// Items with fixed fields; the protocol role keeps only their id and name, as the first test reads
// back.
QJsonArray Items(std::initializer_list<int> ids) {
    QJsonArray items;
    for (const int id : ids) {
        items.append(QJsonObject{{"id", id},
                                 {"name", QStringLiteral("item %1").arg(id)},
                                 {"type", 0},
                                 {"value", ""},
                                 {"content", QJsonArray()},
                                 {"exceptions", QJsonArray()}});
    }
    return items;
}

// src holds one item whose id is the rule's id. protocols lets the two Firefox rules carry items 7
// and 8, so the merged row's protocol role can be seen to join both.
QJsonObject Stored(int id, const QString& name, int order, QJsonArray protocols = {}) {
    return {
        {"id", id},           {"type", ""},          {"action", "DROP"},      {"name", name},
        {"enabled", true},    {"fwmode", 1},         {"fwtype", 2},           {"order", order},
        {"src", Items({id})}, {"dst", QJsonArray()}, {"protocol", protocols}, {"timetable", QJsonArray()}};
}

// Mode 1's user filters: two plain rules, two rules of one application (merged into one row), a single
// application rule and a rule whose name only begins with the mark.
QJsonArray Listed() {
    // Sorted by order then id: Web 0, Mail 1, Firefox 2 (13 at 5 merges into it), Ssh 3, [:app]Odd
    // 4. The largest order, 5, puts the first addition at 6.
    return {Stored(10, "Web", 0),
            Stored(11, "Mail", 1),
            Stored(12, "Firefox[:app]", 2, Items({7})),
            Stored(13, "Firefox[:app]", 5, Items({8})),
            Stored(14, "Ssh[:app]", 3),
            Stored(15, "[:app]Odd", 4)};
}

// A rule as the screens stage it.
QString Staged(const QString& name, QJsonObject extra = {}) {
    // Lowercase action, class 4 and no id or order. The additions test checks that the model sends
    // id -1, DROP, its own class and the next free order instead.
    QJsonObject rule{{"action", "drop"},
                     {"name", name},
                     {"enabled", true},
                     {"fwmode", 1},
                     {"fwtype", 4},
                     {"protocol", QJsonArray()},
                     {"src", QJsonArray{QJsonObject{{"id", 0}}}},
                     {"dst", QJsonArray()},
                     {"timetable", QJsonArray()}};
    // Keys in extra replace or add to the defaults, so a case can break a single field.
    for (auto key = extra.begin(); key != extra.end(); ++key) rule.insert(key.key(), key.value());
    // Indented JSON text, the form addRule and editRule take from a screen.
    return QString::fromUtf8(QJsonDocument(rule).toJson());
}

QString Edited(int id, const QString& name, int newOrder) {
    // new_order is the row index the rule should land on. The order field, always 0 here, does not
    // decide the place, as the moves to row 2 show.
    return Staged(name, {{"id", id}, {"order", 0}, {"new_order", newOrder}});
}

template <typename T>
std::vector<T> Column(const RulesModel& model, int role) {
    // Reads role from column 0 of every row, in the order shown.
    std::vector<T> values;
    for (int row = 0; row < model.rowCount(); ++row)
        values.push_back(model.index(row, 0).data(role).value<T>());
    return values;
}

std::vector<QString> Names(const RulesModel& model) {
    return Column<QString>(model, RulesModel::kNameRole);
}

QString Applied(RulesModel& model) {
    // Each of these helpers returns what Outcome gives for the matching done signal. That is empty
    // after success and the reported error otherwise, as the tests compare with lastError.
    return Outcome(model, &RulesModel::applyRulesDone, [&] { model.applyRules(); });
}

QString Deleted(RulesModel& model, const QString& id) {
    return Outcome(model, &RulesModel::deleteRuleDone, [&] { model.deleteRule(id); });
}

QString DeletedAll(RulesModel& model, const QList<qint32>& ids) {
    return Outcome(model, &RulesModel::deleteRulesDone, [&] { model.deleteRules(ids); });
}

// Lists again as `ask` does, and waits for the rows.
template <typename Ask>
bool ListedAgain(RulesModel& model, Ask ask) {
    // ask must start a listing for WaitLoaded to wait on; false when the load did not finish.
    ask();
    return WaitLoaded(model);
}

// Logs in as user 1 and serves Listed() before each test.
class RulesModelTest : public ConsoleTest {
  protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        LogIn(1);
        // Serve runs before any model exists, so each model's first listing gets the six rules.
        Serve(Listed());
    }

    // The listing the server gives, and success for every change.
    void Serve(const QJsonArray& rules) {
        // Answers stay set per page and action until replaced, so a later Serve changes what the
        // next listing returns.
        server.Answer("rules", "list", {{"success", true}, {"rules", rules}});
        server.Answer("rules", "add", {{"success", true}, {"rule", 99}});
        server.Answer("rules", "edit", kDone);
        server.Answer("rules", "del", kDone);
        server.Answer("rules", "apply", kDone);
    }

    // A model of mode 1's user filters, loaded; the requests of the load forgotten.
    void Load(RulesModel& model) {
        // Setting mode then class gives one listing for both, as the first test checks.
        model.setFwmode(1);
        model.setFwtype(2);
        ASSERT_TRUE(WaitLoaded(model));
        // From here server.Calls() holds only what the test itself causes.
        server.ClearRequests();
    }

    // The data of every request of this action, in order.
    std::vector<QJsonObject> Sent(const std::string& action) {
        // Matches the action alone, whatever the page; every change in these tests goes to the
        // rules page.
        std::vector<QJsonObject> sent;
        for (const FakeServer::request_t& request : server.Requests()) {
            if (request.action == action) sent.push_back(request.data);
        }
        return sent;
    }
};

TEST_F(RulesModelTest, ListsByOrderThenIdAndMergesTheRulesOfOneApplication) {
    RulesModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // A screen sets both properties of a new model at once: one list asks for what both say.
    model.setFwmode(1);
    model.setFwtype(2);
    // busy is already true when the setters return, before any answer.
    EXPECT_TRUE(model.busy());
    ASSERT_TRUE(WaitLoaded(model));
    EXPECT_EQ(server.Calls(), (Calls{"rules/list"}));
    // The listing asks for exactly the model's mode and class.
    EXPECT_EQ(server.Requests().back().data, (QJsonObject{{"fwmode", 1}, {"fwtype", 2}}));

    EXPECT_EQ(Names(model), (std::vector<QString>{"Web", "Mail", "Firefox", "Ssh", "[:app]Odd"}));
    // app is 1 only on the merged row; Ssh, a lone marked rule, shows 0.
    EXPECT_EQ(Column<int>(model, RulesModel::kAppRole), (std::vector<int>{0, 0, 1, 0, 0}));
    // The merged row takes its first rule's id, 12; 13 has no row of its own.
    EXPECT_EQ(Column<int>(model, RulesModel::kIdRole), (std::vector<int>{10, 11, 12, 14, 15}));
    // The merged row's protocol role is JSON text joining both rules' items, each cut to id and
    // name.
    const QJsonArray protocols =
        QJsonDocument::fromJson(model.index(2, 0).data(RulesModel::kProtocolRole).toString().toUtf8())
            .array();
    EXPECT_EQ(protocols, (QJsonArray{QJsonObject{{"id", 7}, {"name", "item 7"}},
                                     QJsonObject{{"id", 8}, {"name", "item 8"}}}));
    // Eleven roles, among them app and staged, which screens read by name.
    EXPECT_EQ(model.roleNames().size(), 11);
    EXPECT_EQ(model.roleNames().value(RulesModel::kAppRole), "app");
    EXPECT_EQ(model.roleNames().value(RulesModel::kStagedRole), "staged");
    EXPECT_EQ(model.countRows(), 5);

    // Equal orders follow the ids, as the engine orders them.
    Serve({Stored(21, "B", 1), Stored(20, "A", 1), Stored(22, "C", 0)});
    // updateData lists again with the newly served rules; ids 20 and 21 tie at order 1.
    ASSERT_TRUE(ListedAgain(model, [&] { model.updateData(); }));
    EXPECT_EQ(Names(model), (std::vector<QString>{"C", "A", "B"}));
}

// The requests that each scenario sends, after the load, in order.
TEST_F(RulesModelTest, EachScenarioSendsExactlyItsRequests) {
    struct scenario_t {
        const char* name;
        std::function<void(RulesModel&)> act;
        Calls calls;
        // When set, the script sees each request first; returning std::nullopt leaves the request
        // to the canned answers.
        FakeServer::script_t script = {};
    };
    const std::vector<scenario_t> scenarios = {
        {"two additions, then apply",
         [](RulesModel& model) {
             // Additions wait until apply; then both are sent, followed by one apply and one
             // listing.
             model.addRule(Staged("New 1"));
             model.addRule(Staged("New 2"));
             Applied(model);
         },
         {"rules/add", "rules/add", "rules/apply", "rules/list"}},
        {"an edit that moves a rule down past a merged row",
         [](RulesModel& model) {
             // Applied waits for the outcome, so every request of the scenario has been made
             // before the calls are compared.
             model.editRule(Edited(10, "Web", 2));
             Applied(model);
         },
         // Web, Mail and both rules of the merged row get new orders; edits go by id.
         {"rules/edit", "rules/edit", "rules/edit", "rules/edit", "rules/apply", "rules/list"}},
        {"an edit without a move",
         [](RulesModel& model) {
             // new_order equals Mail's own row, so the rename sends one edit and moves nothing.
             model.editRule(Edited(11, "Почта", 1));
             Applied(model);
         },
         {"rules/edit", "rules/apply", "rules/list"}},
        {"deleting a merged application row",
         [](RulesModel& model) { Deleted(model, "12"); },
         {"rules/del", "rules/del", "rules/apply", "rules/list"}},
        {"deleting two rows at once",
         [](RulesModel& model) {
             // Each id of a selection gets its own deletion, followed by a single apply and
             // listing.
             DeletedAll(model, {11, 14});
         },
         {"rules/del", "rules/del", "rules/apply", "rules/list"}},
        {"deleting a staged addition",
         [](RulesModel& model) {
             model.addRule(Staged("Unsaved"));
             // The addition is row 5; its temporary id is read from the model, and deleting it
             // sends nothing at all.
             Deleted(model, QString::number(model.index(5, 0).data(RulesModel::kIdRole).toInt()));
         },
         {}},
        {"deleting a rule no row shows",
         [](RulesModel& model) {
             // -1 and 77 match no row, so not even an apply is sent.
             DeletedAll(model, {-1, 77});
         },
         {}},
        {"cancel during a search",
         [](RulesModel& model) {
             // The edit and addition are made during a search and dropped by cancel; nothing
             // reaches the server.
             model.searchRules("WEB");
             model.editRule(Edited(10, "Web 2", 0));
             model.addRule(Staged("Web 3"));
             model.cancelChanges();
         },
         {}},
        {"apply with nothing staged",
         [](RulesModel& model) { Applied(model); },
         {"rules/apply", "rules/list"}},
        {"a refused deletion stops nothing else",
         [](RulesModel& model) {
             // The script refuses only the deletion of 10; 11 is still deleted, then the apply and
             // listing follow.
             DeletedAll(model, {10, 11});
         },
         {"rules/del", "rules/del", "rules/apply", "rules/list"},
         [](const FakeServer::request_t& request) -> std::optional<FakeServer::reply_t> {
             if (request.action == "del" && request.data.value("id") == 10)
                 return FakeServer::Reply(Refused("Failed delete rule"));
             return std::nullopt;
         }},
        {"a connection lost during apply",
         [](RulesModel& model) {
             model.addRule(Staged("New 1"));
             model.addRule(Staged("New 2"));
             Applied(model);
         },
         // Nothing more goes out on the dead connection, not even a reload.
         {"rules/add"},
         [](const FakeServer::request_t& request) -> std::optional<FakeServer::reply_t> {
             // Any other rules request would be refused, so a request that did go out would still
             // appear among the calls.
             if (request.action == "add") return FakeServer::reply_t{{}, true};
             if (request.page == "rules") return FakeServer::Reply(Refused("Permission denied"));
             return std::nullopt;
         }},
    };
    for (const scenario_t& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        // A scenario that ends with a lost connection leaves the client logged out, so the next
        // one logs in again first.
        if (!client->IsLoggedIn()) LogIn(1);
        RulesModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        Load(model);
        // The script is installed after Load, so the loading listing is not scripted.
        server.OnRequest(scenario.script);
        scenario.act(model);
        EXPECT_EQ(server.Calls(), scenario.calls);
        // Clearing the script keeps it from answering the next scenario's load.
        server.OnRequest({});
    }
}

TEST_F(RulesModelTest, AdditionsAreStagedApartAndSentAsNewUserFiltersAfterAllOthers) {
    RulesModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    Load(model);
    // A fresh load has nothing staged.
    EXPECT_FALSE(model.isModify());
    ASSERT_TRUE(model.addRule(Staged("New 1")));
    ASSERT_TRUE(model.addRule(Staged("New 2")));
    EXPECT_TRUE(model.isModify());
    // Adding sends nothing.
    EXPECT_EQ(server.Calls(), Calls{}) << "staged only";
    EXPECT_EQ(Names(model),
              (std::vector<QString>{"Web", "Mail", "Firefox", "Ssh", "[:app]Odd", "New 1", "New 2"}));

    // Each addition has an id of its own: an edit of one leaves the other alone.
    const std::vector<int> ids = Column<int>(model, RulesModel::kIdRole);
    EXPECT_LT(ids[5], -1);
    EXPECT_LT(ids[6], -1);
    EXPECT_NE(ids[5], ids[6]);
    // new_order 5 is New 1's own row, so the edit renames it in place and New 2 is untouched.
    ASSERT_TRUE(model.editRule(Staged("New 1 edited", {{"id", ids[5]}, {"new_order", 5}})));
    EXPECT_EQ(Names(model).at(5), "New 1 edited");
    EXPECT_EQ(Names(model).at(6), "New 2");

    // An empty outcome means every change and the apply succeeded.
    EXPECT_EQ(Applied(model), QString());
    const std::vector<QJsonObject> added = Sent("add");
    ASSERT_EQ(added.size(), 2u);
    // After the largest stored order (5), whatever mode and class the screen wrote.
    EXPECT_EQ(added[0].value("name"), "New 1 edited");
    // 6 and 7 follow the largest stored order, 5, held by rule 13.
    EXPECT_EQ(added[0].value("order"), 6);
    EXPECT_EQ(added[1].value("order"), 7);
    // An addition goes out with id -1, not its temporary id.
    EXPECT_EQ(added[0].value("id"), -1);
    // The action goes out as DROP though staged as "drop", and mode and class come from the model
    // rather than the class 4 the screen wrote.
    EXPECT_EQ(added[0].value("action"), "DROP");
    EXPECT_EQ(added[0].value("fwtype"), 2);
    EXPECT_EQ(added[0].value("fwmode"), 1);
    // Items and lists go out as staged.
    EXPECT_EQ(added[0].value("src").toArray().at(0).toObject().value("id"), 0);
    EXPECT_TRUE(added[0].value("timetable").isArray());
    // Success leaves nothing staged.
    EXPECT_FALSE(model.isModify());
}

TEST_F(RulesModelTest, ARowIsStagedFromItsChangeUntilTheChangeIsAppliedOrCancelled) {
    RulesModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    Load(model);
    // A load shows five rows, none of them staged.
    const std::vector<bool> none(5, false);
    EXPECT_EQ(Column<bool>(model, RulesModel::kStagedRole), none);

    ASSERT_TRUE(model.addRule(Staged("New")));
    ASSERT_TRUE(model.editRule(Edited(11, "Mail renamed", 1)));
    EXPECT_EQ(Names(model),
              (std::vector<QString>{"Web", "Mail renamed", "Firefox", "Ssh", "[:app]Odd", "New"}));
    EXPECT_EQ(Column<bool>(model, RulesModel::kStagedRole),
              (std::vector<bool>{false, true, false, false, false, true}));
    // Cancel unstages every row at once.
    model.cancelChanges();
    EXPECT_EQ(Column<bool>(model, RulesModel::kStagedRole), none);

    // A move is sent as new orders of the rows it passes: they wait with it.
    ASSERT_TRUE(model.editRule(Edited(10, "Web", 2)));
    EXPECT_EQ(Names(model), (std::vector<QString>{"Mail", "Firefox", "Web", "Ssh", "[:app]Odd"}));
    // Web and the two rows it passes are staged; Ssh and [:app]Odd keep their orders and are not.
    EXPECT_EQ(Column<bool>(model, RulesModel::kStagedRole),
              (std::vector<bool>{true, true, true, false, false}));
    // A successful apply lists again, and the listed rows are unstaged.
    EXPECT_EQ(Applied(model), QString());
    EXPECT_EQ(Column<bool>(model, RulesModel::kStagedRole), none);
}

TEST_F(RulesModelTest, AMoveRenumbersTheRowsItPassesAndEachRuleOfAMergedRow) {
    RulesModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    Load(model);
    ASSERT_TRUE(model.editRule(Edited(10, "Web", 2)));
    EXPECT_EQ(Names(model), (std::vector<QString>{"Mail", "Firefox", "Web", "Ssh", "[:app]Odd"}));
    // The order role shows the new orders 0 to 4 before anything is sent.
    EXPECT_EQ(Column<int>(model, RulesModel::kOrderRole), (std::vector<int>{0, 1, 2, 3, 4}));

    Applied(model);
    std::map<int, int> orders;
    for (const QJsonObject& edit : Sent("edit"))
        orders[edit.value("id").toInt()] = edit.value("order").toInt();
    // Both Firefox rules get order 1; 13's old order 5 is not kept.
    EXPECT_EQ(orders, (std::map<int, int>{{10, 2}, {11, 0}, {12, 1}, {13, 1}}));
    // A merged rule keeps its own name and items.
    const QJsonObject merged = Sent("edit").at(3);
    EXPECT_EQ(merged.value("name"), "Firefox[:app]");
    // Rule 13 is sent with its own item 8, not the merged row's joined items.
    EXPECT_EQ(merged.value("protocol").toArray().at(0).toObject().value("id"), 8);
}

TEST_F(RulesModelTest, RepeatedOrdersAreMadeDistinctSoThatAMoveHolds) {
    // Two rules share order 1 (after a deletion, or made by the filter creator).
    Serve({Stored(30, "A", 0), Stored(32, "C", 1), Stored(31, "B", 1), Stored(33, "D", 2)});
    RulesModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    Load(model);
    // The tie at order 1 sorts B (31) before C (32).
    ASSERT_EQ(Names(model), (std::vector<QString>{"A", "B", "C", "D"}));
    // C moves up one row, above B: moving by key would have moved either.
    ASSERT_TRUE(model.editRule(Edited(32, "C", 1)));
    EXPECT_EQ(Names(model), (std::vector<QString>{"A", "C", "B", "D"}));
    Applied(model);
    std::map<int, int> orders;
    for (const QJsonObject& edit : Sent("edit"))
        orders[edit.value("id").toInt()] = edit.value("order").toInt();
    // C takes 1, and the rows below it are pushed to 2 and 3 so no two share an order; A keeps 0
    // and is not sent.
    EXPECT_EQ(orders, (std::map<int, int>{{32, 1}, {31, 2}, {33, 3}}));
}

TEST_F(RulesModelTest, EditingASingleApplicationRuleKeepsItsMarkAndAMergedRowIsNotEdited) {
    RulesModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    Load(model);
    // The screen gives the name without the mark, and the row shows it that way.
    ASSERT_TRUE(model.editRule(Edited(14, "Ssh", 3)));
    EXPECT_EQ(Names(model).at(3), "Ssh");
    // The merged row is refused, and lastError says why.
    EXPECT_FALSE(model.editRule(Edited(12, "Firefox", 2)));
    EXPECT_FALSE(model.lastError().isEmpty());
    // Unknown id 777, id -1 and row 5 of five rows are refused too.
    EXPECT_FALSE(model.editRule(Edited(777, "Nobody", 0)));
    EXPECT_FALSE(model.editRule(Edited(-1, "Nobody", 0)));
    EXPECT_FALSE(model.editRule(Edited(10, "Web", 5))) << "no row 5";
    Applied(model);
    // Only the Ssh edit was staged, and it goes out with the mark restored.
    ASSERT_EQ(Sent("edit").size(), 1u);
    EXPECT_EQ(Sent("edit")[0].value("name"), "Ssh[:app]");
}

TEST_F(RulesModelTest, UnreadableRulesAreNotStaged) {
    RulesModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    Load(model);
    // Each case breaks one part of an otherwise valid rule: the JSON itself, the action, the name,
    // an item id (text, missing, or -1) or a list that is not an array.
    const std::vector<std::pair<const char*, QString>> cases = {
        {"not JSON", "{"},
        {"an action outside the three", Staged("X", {{"action", "allow"}})},
        {"an empty name", Staged("  ")},
        {"a name of two lines", Staged("X\nY")},
        {"an item id that is text", Staged("X", {{"src", QJsonArray{QJsonObject{{"id", "5"}}}}})},
        {"an item without id", Staged("X", {{"dst", QJsonArray{QJsonObject{{"name", "Офис"}}}}})},
        {"an unsaved item", Staged("X", {{"protocol", QJsonArray{QJsonObject{{"id", -1}}}}})},
        {"a list that is no array", Staged("X", {{"timetable", QJsonObject{{"id", 1}}}})},
    };
    for (const auto& [name, rule] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(model.addRule(rule));
        EXPECT_FALSE(model.lastError().isEmpty());
    }
    // No refusal stages anything or adds a row.
    EXPECT_FALSE(model.isModify());
    EXPECT_EQ(model.rowCount(), 5);
}

TEST_F(RulesModelTest, ARefusedChangeIsReportedAndStaysStagedAfterTheReload) {
    // Only the add named Bad is refused; every other request gets the canned success.
    server.OnRequest([](const FakeServer::request_t& request) -> std::optional<FakeServer::reply_t> {
        if (request.action == "add" && request.data.value("name") == "Bad")
            return FakeServer::Reply(Refused("Input data error"));
        return std::nullopt;
    });
    RulesModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    Load(model);
    // The spy counts changes of lastError from here on.
    QSignalSpy errors(&model, &RulesModel::lastErrorChanged);
    model.addRule(Staged("Bad"));
    model.addRule(Staged("Good"));
    model.editRule(Edited(11, "Почта", 1));
    // The error text is the rule's name, a colon and the server's error.
    EXPECT_EQ(Applied(model), "Bad: Input data error");
    EXPECT_EQ(model.lastError(), "Bad: Input data error");
    // lastError changes once, though the apply went on.
    EXPECT_EQ(errors.count(), 1);
    // The refusal stops neither Good's add, nor the edit, the apply or the listing.
    EXPECT_EQ(server.Calls(), (Calls{"rules/add", "rules/add", "rules/edit", "rules/apply", "rules/list"}));
    EXPECT_TRUE(model.isModify());
    // Bad is still the last row after the listing, staged for the next apply.
    EXPECT_EQ(Names(model).back(), "Bad") << "still staged after the reload";

    // With the script gone, the next apply sends Bad again, succeeds, and clears lastError and the
    // staging.
    server.OnRequest({});
    EXPECT_EQ(Applied(model), QString());
    EXPECT_EQ(model.lastError(), QString());
    EXPECT_FALSE(model.isModify());
}

TEST_F(RulesModelTest, AFailedDeletionIsReportedAndTheStagedWorkSurvivesTheReload) {
    // Every deletion is refused from here on.
    server.Answer("rules", "del", Refused("Failed delete rule"));
    RulesModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    Load(model);
    model.addRule(Staged("Staged"));
    model.editRule(Edited(11, "Почта", 1));
    // The error names the row by its shown name, Web.
    EXPECT_EQ(Deleted(model, "10"), "Web: Failed delete rule");
    EXPECT_EQ(server.Calls(), (Calls{"rules/del", "rules/list"})) << "nothing was deleted: no apply";
    EXPECT_TRUE(model.isModify());
    // The edit of 11 and the addition survive the listing that followed the failed deletion.
    EXPECT_EQ(Names(model), (std::vector<QString>{"Web", "Почта", "Firefox", "Ssh", "[:app]Odd", "Staged"}));
}

TEST_F(RulesModelTest, ARefusedListGivesAnEmptyModelThroughAReset) {
    RulesModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    Load(model);
    model.addRule(Staged("Staged"));
    ASSERT_EQ(model.rowCount(), 6);
    // The next listing is refused.
    server.Answer("rules", "list", Refused("Internal error."));
    // A refused listing empties the model through one reset, not through row removals.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    ASSERT_TRUE(ListedAgain(model, [&] { model.updateData(); }));
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.isModify()) << "a reload drops what was staged";
    EXPECT_EQ(model.lastError(), "Internal error.");
}

TEST_F(RulesModelTest, ASearchShowsItsRowsAndTurnsOrderEditingOff) {
    RulesModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    Load(model);
    // Search ignores case: fIRE finds Firefox.
    model.searchRules("fIRE");
    EXPECT_EQ(Names(model), (std::vector<QString>{"Firefox"}));
    // While a search is active, order editing cannot start and moves are refused.
    EXPECT_FALSE(model.startEditOrder());
    EXPECT_FALSE(model.moveElement(0, 0));

    // An addition that matches shows at once; a cancel rebuilds the subset from what is left.
    model.addRule(Staged("Firewall"));
    EXPECT_EQ(Names(model), (std::vector<QString>{"Firefox", "Firewall"}));
    // The form's row number is a row of the search: the order stays as it was.
    ASSERT_TRUE(model.editRule(Edited(14, "Ssh 2", 0)));
    // Cancel drops both changes and rebuilds the search's rows from the listing, so Firewall goes.
    model.cancelChanges();
    EXPECT_EQ(Names(model), (std::vector<QString>{"Firefox"}));
    EXPECT_FALSE(model.isModify());

    // An empty search shows all five rows again.
    model.searchRules("");
    EXPECT_EQ(model.rowCount(), 5);
    model.searchRules("ssh");
    // new_order 0 counts within the search, where Ssh is row 0.
    ASSERT_TRUE(model.editRule(Edited(14, "Ssh", 0)));
    model.resetSearch();
    EXPECT_EQ(Names(model).at(3), "Ssh") << "not moved by the search's row number";
}

TEST_F(RulesModelTest, ThePreviewMovesRowsByPositionOnlyInsideTheTable) {
    RulesModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    Load(model);
    EXPECT_FALSE(model.moveElement(0, 1)) << "no preview started";
    ASSERT_TRUE(model.startEditOrder());
    // The preview moves row 0 to row 1.
    EXPECT_TRUE(model.moveElement(0, 1));
    EXPECT_EQ(Names(model), (std::vector<QString>{"Mail", "Web", "Firefox", "Ssh", "[:app]Odd"}));
    // Moves to or from any row outside 0 to 4 are refused.
    EXPECT_FALSE(model.moveElement(4, 5));
    EXPECT_FALSE(model.moveElement(-1, 0));
    EXPECT_FALSE(model.isModify()) << "a preview stages nothing";
    // Ending the preview brings the listed order back.
    model.endEditOrder();
    EXPECT_EQ(Names(model), (std::vector<QString>{"Web", "Mail", "Firefox", "Ssh", "[:app]Odd"}));
}

TEST_F(RulesModelTest, NamesAreUniqueAmongTheListedAndTheStaged) {
    RulesModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    Load(model);
    EXPECT_FALSE(model.checkProtocolIsUnique("Web"));
    // The given id's own row is left out, so Web may keep its name.
    EXPECT_TRUE(model.checkProtocolIsUnique("Web", 10));
    // Firefox is the merged row's shown name.
    EXPECT_FALSE(model.checkProtocolIsUnique("Firefox"));
    EXPECT_TRUE(model.checkProtocolIsUnique("web")) << "names compare case-sensitively";
    model.addRule(Staged("Staged"));
    EXPECT_FALSE(model.checkProtocolIsUnique("Staged")) << "a staged addition counts too";
    model.editRule(Edited(11, "Почта", 1));
    // A staged rename frees the old name and takes the new one.
    EXPECT_TRUE(model.checkProtocolIsUnique("Mail"));
    EXPECT_FALSE(model.checkProtocolIsUnique("Почта"));
}

// The mark of the application filters would merge a typed filter into an application's row.
TEST_F(RulesModelTest, TypedNamesHaveMoreThanBlanksAndNoApplicationMark) {
    RulesModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    Load(model);
    // Empty, blanks only, the mark at the end, the mark alone, and two lines.
    for (const char* name : {"", "   ", "Web[:app]", "[:app]", "a\nb"}) {
        SCOPED_TRACE(name);
        // checkName, addRule and editRule each refuse these names, and each refusal sets
        // lastError.
        EXPECT_FALSE(model.checkName(name));
        EXPECT_FALSE(model.addRule(Staged(name)));
        EXPECT_FALSE(model.editRule(Edited(10, name, 0)));
        EXPECT_FALSE(model.lastError().isEmpty());
    }
    EXPECT_TRUE(model.checkName("Web app"));
    EXPECT_FALSE(model.isModify());
    // A name that came with its rule may stay as it is.
    EXPECT_TRUE(model.editRule(Edited(15, "[:app]Odd", 4)));
    // Rule 14 may be renamed without its mark, but a name typed with the mark is refused.
    EXPECT_TRUE(model.editRule(Edited(14, "Ssh", 3)));
    EXPECT_FALSE(model.editRule(Edited(14, "Ssh[:app]", 3)));
}

// A filter stored by another way shows beside what is staged, without sending anything staged.
TEST_F(RulesModelTest, ARefreshListsAgainAndKeepsWhatIsStaged) {
    RulesModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    Load(model);
    model.addRule(Staged("Staged"));
    model.editRule(Edited(11, "Почта", 1));
    QJsonArray listed = Listed();
    // A rule stored elsewhere at order 6.
    listed.append(Stored(16, "Скрыть порт 8080", 6));
    Serve(listed);
    // refresh sends only a listing and keeps the addition and the edit.
    ASSERT_TRUE(ListedAgain(model, [&] { model.refresh(); }));
    EXPECT_EQ(model.lastError(), QString());
    EXPECT_EQ(server.Calls(), (Calls{"rules/list"}));
    // The new stored rule, at order 6, shows before the staged addition.
    EXPECT_EQ(Names(model), (std::vector<QString>{"Web", "Почта", "Firefox", "Ssh", "[:app]Odd",
                                                  "Скрыть порт 8080", "Staged"}));
    EXPECT_TRUE(model.isModify());
    // A refused refresh reports the server's error.
    server.Answer("rules", "list", Refused("Internal error."));
    ASSERT_TRUE(ListedAgain(model, [&] { model.refresh(); }));
    EXPECT_EQ(model.lastError(), "Internal error.");
}

// Any local user can raise the announcement of a replaced configuration: the rules are listed again around
// what is staged, and the screens are told that the data changed under it until it is applied or dropped.
TEST_F(RulesModelTest, AReplacedConfigurationKeepsWhatIsStagedAndSaysSo) {
    // Three ways to end the staged work, each of which must clear changedUnderEdits.
    const std::vector<std::pair<const char*, std::function<void(RulesModel&)>>> ends = {
        {"applied", [](RulesModel& model) { Applied(model); }},
        {"cancelled", [](RulesModel& model) { model.cancelChanges(); }},
        {"reloaded away", [](RulesModel& model) { ListedAgain(model, [&] { model.updateData(); }); }},
    };
    for (const auto& [end, finish] : ends) {
        SCOPED_TRACE(end);
        Serve(Listed());
        RulesModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        Load(model);
        QSignalSpy told(&model, &RulesModel::changedUnderEditsChanged);
        // With nothing staged, the announcement only lists again.
        ASSERT_TRUE(ListedAgain(model, [&] { model.needUpdate(); }));
        EXPECT_EQ(server.Calls(), (Calls{"rules/list"}));
        EXPECT_FALSE(model.changedUnderEdits()) << "nothing was staged";

        model.addRule(Staged("Staged"));
        model.editRule(Edited(11, "Почта", 1));
        QJsonArray listed = Listed();
        listed.append(Stored(16, "Импорт", 6));
        Serve(listed);
        server.ClearRequests();
        // With work staged, the same announcement lists around it and sets changedUnderEdits,
        // signalling once.
        ASSERT_TRUE(ListedAgain(model, [&] { model.needUpdate(); }));
        EXPECT_EQ(server.Calls(), (Calls{"rules/list"}));
        EXPECT_EQ(Names(model),
                  (std::vector<QString>{"Web", "Почта", "Firefox", "Ssh", "[:app]Odd", "Импорт", "Staged"}));
        EXPECT_TRUE(model.isModify());
        EXPECT_TRUE(model.changedUnderEdits());
        EXPECT_EQ(told.count(), 1);

        // Each way of ending clears the flag and signals a second time.
        finish(model);
        EXPECT_FALSE(model.isModify());
        EXPECT_FALSE(model.changedUnderEdits());
        EXPECT_EQ(told.count(), 2);
    }
}

// The window goes on while the server works: the call returns at once, `busy` holds until the outcome
// comes, and what is staged meanwhile stays staged for the next apply.
TEST_F(RulesModelTest, AnApplyWaitsForNothingAndWhatIsStagedMeanwhileStays) {
    RulesModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    Load(model);
    // Gate holds the server's handling of apply until it is opened, so the model's apply stays in
    // flight.
    Gate gate;
    server.OnRequest([&](const FakeServer::request_t& request) -> std::optional<FakeServer::reply_t> {
        if (request.action == "apply") gate.Wait();
        return std::nullopt;
    });
    QSignalSpy applied(&model, &RulesModel::applyRulesDone);
    ASSERT_TRUE(model.addRule(Staged("First")));
    // applyRules returns at once; busy is set and no outcome has come.
    model.applyRules();
    EXPECT_TRUE(model.busy());
    EXPECT_TRUE(applied.isEmpty());
    // Waits until the add and the apply have reached the server.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Calls().size() == 2; }, 5000));

    ASSERT_TRUE(model.addRule(Staged("Second")));
    // A second apply while one is in flight is refused at once with a message and sends nothing.
    EXPECT_EQ(Applied(model), "Предыдущие изменения фильтров ещё отправляются") << "one apply at a time";
    ASSERT_EQ(applied.count(), 1) << "the refusal, at once";
    applied.clear();
    // Opening the gate lets the first apply finish with an empty outcome.
    gate.Open();
    ASSERT_TRUE(applied.wait(5000));
    EXPECT_EQ(applied.at(0).at(0).toString(), QString());
    EXPECT_FALSE(model.busy());
    // Second was never sent; the only listing follows the first apply.
    EXPECT_EQ(server.Calls(), (Calls{"rules/add", "rules/apply", "rules/list"}));
    EXPECT_EQ(Sent("add").at(0).value("name"), "First");
    // Second stays staged for the next apply.
    EXPECT_TRUE(model.isModify());
    EXPECT_EQ(Names(model).back(), "Second");
}

TEST_F(RulesModelTest, AnIndexOutsideTheRowsReadsNothing) {
    RulesModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    Load(model);
    // Row 5 of five rows, column 10, a role past the last one and DisplayRole all read an invalid
    // value.
    EXPECT_FALSE(model.data(model.index(5, 0), RulesModel::kNameRole).isValid());
    EXPECT_FALSE(model.data(model.index(0, 10), RulesModel::kNameRole).isValid());
    EXPECT_FALSE(model.data(model.index(0, 0), RulesModel::kStagedRole + 1).isValid());
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::DisplayRole).isValid());
    // A non-numeric id matches no row and sends nothing.
    EXPECT_EQ(Deleted(model, "abc"), "Фильтр не найден");
    EXPECT_EQ(server.Calls(), Calls{});
}

TEST_F(RulesModelTest, WithoutAServerClientNothingIsSentAndNothingStagedIsLost) {
    RulesModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    Load(model);
    model.addRule(Staged("Staged"));
    // From here the model has no server client to send through.
    ConsoleTestAccess::ForgetClient();
    // Apply reports the staged addition by name and keeps it staged.
    EXPECT_EQ(Applied(model), "Staged: Not connected to server");
    EXPECT_TRUE(model.isModify());
    EXPECT_EQ(Names(model), (std::vector<QString>{"Web", "Mail", "Firefox", "Ssh", "[:app]Odd", "Staged"}));
    // Deletion reports Web by name and leaves all six rows.
    EXPECT_EQ(Deleted(model, "10"), "Web: Not connected to server");
    EXPECT_EQ(model.rowCount(), 6);
    EXPECT_EQ(server.Calls(), Calls{});
}

}  // namespace
