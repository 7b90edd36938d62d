/*
 * Tests the packet journal model against the fake server that ConsoleTest provides. It covers the
 * filter, search and sort bodies each operation sends, the rows built from grouped entries, and
 * protocol names and whether a row can become a filter. It also covers failed loads, the dropping
 * of loads that a newer one overtakes, and the side requests for filter names, times and the
 * new-packet counter. SetUp stages kTwoGroups, which each test may replace, and Gate lets a test
 * hold a request inside the fake server while the model keeps asking.
 */
#include "journal_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QSignalSpy>
#include <functional>
#include <string>
#include <vector>

#include "console_test.h"
#include "gate.h"
#include "model_test_support.h"

namespace {

using Calls = std::vector<std::string>;

// One grouped journal entry with a fixed src, dst, rid 12 and protocol 6. The count defaults to 1.
QJsonObject Group(const char* date, const char* rname, const char* action, int count = 1) {
    return {{"date", date},   {"src", "10.0.0.7:51000"}, {"dst", "10.0.0.1:22"}, {"rid", 12},
            {"rname", rname}, {"count", count},          {"action", action},     {"protocol", 6}};
}

QJsonObject Journal(const std::vector<QJsonObject>& groups) {
    QJsonArray journal;
    for (const QJsonObject& group : groups) journal.append(group);
    return {{"success", true}, {"journal", journal}};
}

// The second group has the later date, which the counter test expects as the timestamp of the
// newest group seen.
const QJsonObject kTwoGroups = Journal({Group("2026-03-01 10:00:05", "Запретить SSH", "DROP", 3),
                                        Group("2026-03-01 10:00:09", "Отмечать [:app]", "LOG")});
const QJsonObject kRefused{{"success", false}, {"error", "Internal error."}};

// Copy of `object` with one key added or overwritten.
QJsonObject With(QJsonObject object, const QString& key, const QJsonValue& value) {
    object.insert(key, value);
    return object;
}

class JournalModelTest : public ConsoleTest {
  protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        LogIn(4);
        server.Answer("journal", "list", kTwoGroups);
    }
};

TEST_F(JournalModelTest, EachFilterOperationSendsItsWholeFilterAndKeepsTheLimit) {
    JournalModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(WaitLoaded(model));
    struct step_t {
        const char* name;
        std::function<void()> operation;
        QJsonObject sent;
    };
    // The limit of 1000 goes with every body, and this is the whole body after setFilterEvents.
    const QJsonObject filtered{{"limit", 1000},
                               {"name", "Запретить SSH"},
                               {"action", "Блокирует"},
                               {"time_from", "2026-03-01 00:00:00"},
                               {"time_to", "2026-03-01 23:59:59"}};
    // Order matters. A sort adds dir to the current body, a search replaces the filter's keys but
    // keeps the limit, a reload resends the body unchanged, and a reset leaves only the limit.
    const std::vector<step_t> steps = {
        {"the filter",
         [&] {
             model.setFilterEvents("Запретить SSH", "Блокирует", "2026-03-01 00:00:00",
                                   "2026-03-01 23:59:59");
         },
         filtered},
        {"a sort adds to the filter", [&] { model.setSortDirection(5); }, With(filtered, "dir", 5)},
        {"a search after the filter replaces it, but keeps the limit",
         [&] { model.searchEvents("10.0.0"); },
         {{"limit", 1000}, {"search", "10.0.0"}}},
        {"a sort after the search",
         [&] { model.setSortDirection(3); },
         {{"limit", 1000}, {"search", "10.0.0"}, {"dir", 3}}},
        {"an empty search", [&] { model.searchEvents(""); }, {{"limit", 1000}, {"search", ""}}},
        {"a reload sends the filter as it is",
         [&] { model.updateData(); },
         {{"limit", 1000}, {"search", ""}}},
        {"a reset", [&] { model.resetFilter(); }, {{"limit", 1000}}},
    };
    EXPECT_EQ(SentData(server, "journal", "list"), (std::vector<QJsonObject>{{{"limit", 1000}}}))
        << "a new model";
    for (const step_t& step : steps) {
        SCOPED_TRACE(step.name);
        server.ClearRequests();
        step.operation();
        ASSERT_TRUE(WaitLoaded(model));
        EXPECT_EQ(SentData(server, "journal", "list"), std::vector<QJsonObject>{step.sent});
        // The model's stored filter must equal what it sent, so the next operation builds on
        // exactly that.
        EXPECT_EQ(model.Filter(), step.sent);
    }
}

TEST_F(JournalModelTest, RowsCarryTheGroupsWithTheRuleNameWithoutItsApplicationMark) {
    server.Answer("journal", "list",
                  Journal({Group("2026-03-01 10:00:05", "Запретить SSH", "DROP", 3),
                           Group("2026-03-01 10:00:09", "Отмечать[:app]", "LOG"),
                           Group("2026-03-01 10:00:10", "Удалённый(удален)", "ACCEPT"),
                           Group("2026-03-01 10:00:11", "[:app]только метка", "ACCEPT")}));
    JournalModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(WaitLoaded(model));
    ASSERT_EQ(model.rowCount(), 4);
    // Eight columns, whatever the number of rows.
    EXPECT_EQ(model.columnCount(), 8);
    EXPECT_EQ(Value(model, 0, "date"), "2026-03-01 10:00:05");
    EXPECT_EQ(Value(model, 0, "src"), "10.0.0.7:51000");
    EXPECT_EQ(Value(model, 0, "dst"), "10.0.0.1:22");
    EXPECT_EQ(Value(model, 0, "rid"), 12);
    EXPECT_EQ(Value(model, 0, "count"), 3);
    // The group's action is exposed under the role "raction".
    EXPECT_EQ(Value(model, 0, "raction"), "DROP");
    EXPECT_EQ(Value(model, 0, "protocol"), 6);
    const std::vector<QString> names = {"Запретить SSH", "Отмечать", "Удалённый(удален)",
                                        "[:app]только метка"};
    for (int row = 0; row < 4; ++row) EXPECT_EQ(Value(model, row, "rname"), names[size_t(row)]);
    EXPECT_FALSE(model.data(model.index(0, 0), JournalModel::FilterableRole + 1).isValid());
    // Only the named roles carry data, so DisplayRole gives nothing.
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::DisplayRole).isValid());
    // Row 4 is past the four rows, so it gives no value.
    EXPECT_FALSE(model.data(model.index(4, 0), JournalModel::DateRole).isValid());
}

// A row of a protocol that filters cannot name keeps the journal's label and cannot become a filter.
TEST_F(JournalModelTest, RowsNameTheirProtocolAndOnlyIcmpTcpUdpAndIcmpV6MayBecomeFilters) {
    struct case_t {
        int protocol;
        const char* name;
        bool filterable;
    };
    // Only protocols 1, 6, 17 and 58 get their own name and can become a filter. Every other
    // number shown keeps the label "TCP" and cannot.
    const std::vector<case_t> cases = {
        {1, "ICMP", true}, {6, "TCP", true},   {17, "UDP", true},   {58, "ICMPv6", true},
        {2, "TCP", false}, {47, "TCP", false}, {132, "TCP", false}, {0, "TCP", false},
    };
    QJsonArray journal;
    for (const case_t& c : cases)
        journal.append(With(Group("2026-03-01 10:00:05", "r", "DROP"), "protocol", c.protocol));
    server.Answer("journal", "list", {{"success", true}, {"journal", journal}});
    JournalModel model;
    ASSERT_TRUE(WaitLoaded(model));
    ASSERT_EQ(model.rowCount(), int(cases.size()));
    for (int row = 0; row < model.rowCount(); ++row) {
        SCOPED_TRACE(cases[size_t(row)].protocol);
        EXPECT_EQ(Value(model, row, "protocol"), cases[size_t(row)].protocol);
        EXPECT_EQ(Value(model, row, "protocolName"), cases[size_t(row)].name);
        EXPECT_EQ(Value(model, row, "filterable"), cases[size_t(row)].filterable);
    }
}

// A refusal, a failure of the server and a time-out are no empty journal: the screen is told why.
TEST_F(JournalModelTest, AFailedLoadSaysWhyInsteadOfShowingAnEmptyList) {
    JournalModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(WaitLoaded(model));
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.lastError(), QString());
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy told(&model, &JournalModel::lastErrorChanged);
    server.Answer("journal", "list", kRefused);
    model.searchEvents("10.0");
    // Checked at once after the call: the old rows stay while the new load is on its way.
    EXPECT_EQ(model.rowCount(), 2) << "the last rows stay while the new ones are on their way";
    ASSERT_TRUE(WaitLoaded(model));
    EXPECT_EQ(model.rowCount(), 0);
    // The failure empties the list in one reset, and lastErrorChanged is emitted once with the
    // server's text.
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.lastError(), kRefused.value("error").toString());
    EXPECT_EQ(told.count(), 1);

    // A later successful load brings the rows back and clears lastError.
    server.Answer("journal", "list", kTwoGroups);
    model.resetFilter();
    ASSERT_TRUE(WaitLoaded(model));
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.lastError(), QString());
}

// Typing in the search field asks for a load at each key: the loads that a newer one overtakes are not
// sent, and the rows end as the newest asked.
TEST_F(JournalModelTest, OnlyTheNewestOfLoadsAskedMeanwhileIsSent) {
    Gate gate;
    server.OnRequest([&](const FakeServer::request_t& request) -> std::optional<FakeServer::reply_t> {
        // The request for "1" blocks inside the server until the gate opens, which keeps that load
        // in flight.
        if (request.data.value("search") == "1") gate.Wait();
        if (request.data.value("search") == "10.0")
            return FakeServer::Reply(Journal({Group("2026-03-01 11:00:00", "R", "LOG")}));
        return std::nullopt;
    });
    JournalModel model;
    ASSERT_TRUE(WaitLoaded(model));
    server.ClearRequests();
    model.searchEvents("1");
    // Waits until "1" has reached the server, so the next three searches are asked while it is
    // pending.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.Calls().empty(); }, 5000));
    model.searchEvents("10");
    model.searchEvents("10.");
    model.searchEvents("10.0");
    gate.Open();
    ASSERT_TRUE(WaitLoaded(model));
    std::vector<QString> searches;
    for (const QJsonObject& sent : SentData(server, "journal", "list"))
        searches.push_back(sent.value("search").toString());
    // Of "10", "10." and "10.0", only the newest is sent once "1" finishes.
    EXPECT_EQ(searches, (std::vector<QString>{"1", "10.0"}));
    // The rows are those of the "10.0" answer, not those of the earlier load.
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(Value(model, 0, "rname"), "R");
}

// What listTimes told: the group asked for and its times.
QVariantList Times(JournalModel& model, int ruleid, const QString& src, const QString& dst) {
    QSignalSpy told(&model, &JournalModel::listTimesDone);
    model.listTimes(ruleid, src, dst);
    // The signal may already have been emitted during the call, so the spy is checked before
    // waiting. A time-out gives an empty list.
    if (told.isEmpty() && !told.wait(5000)) return {};
    QVariantList arguments = told.takeFirst();
    // The fourth argument arrives as a QVariant wrapped in a QVariant, and it is unwrapped so it
    // compares equal to a QStringList.
    if (arguments.size() == 4) arguments[3] = arguments[3].value<QVariant>();
    return arguments;
}

TEST_F(JournalModelTest, FilterNamesAndTimesAreAskedAndReadOrEmptyOnFailure) {
    JournalModel model;
    ASSERT_TRUE(WaitLoaded(model));
    server.Answer("journal", "filters",
                  {{"success", true}, {"names", QJsonArray{"Действие по умолчанию", "Правило"}}});
    server.Answer("journal", "times",
                  {{"success", true}, {"times", QJsonArray{"2026-03-01 10:00:05", "2026-03-01 09:59:00"}}});
    EXPECT_EQ(Outcome(model, &JournalModel::listFiltersDone, [&] { model.listFilters(); }),
              "[\n    \"Действие по умолчанию\",\n    \"Правило\"\n]\n");
    // listTimesDone echoes the rule id, src and dst asked for, then the times in the server's
    // order.
    EXPECT_EQ(Times(model, 12, "10.0.0.7:51000", "10.0.0.1:22"),
              (QVariantList{12, "10.0.0.7:51000", "10.0.0.1:22",
                            QStringList{"2026-03-01 10:00:05", "2026-03-01 09:59:00"}}));
    EXPECT_EQ(
        SentData(server, "journal", "times"),
        (std::vector<QJsonObject>{{{"ruleid", 12}, {"src", "10.0.0.7:51000"}, {"dst", "10.0.0.1:22"}}}));
    EXPECT_EQ(SentData(server, "journal", "filters"), std::vector<QJsonObject>{QJsonObject()});

    server.Answer("journal", "filters", kRefused);
    server.Answer("journal", "times", kRefused);
    // A refusal gives an empty string, not "[]", so the screen can tell a failure from no names.
    EXPECT_EQ(Outcome(model, &JournalModel::listFiltersDone, [&] { model.listFilters(); }), QString())
        << "not \"[]\"";
    const QVariantList none = Times(model, 12, "a", "b");
    ASSERT_EQ(none.size(), 4);
    // On failure the group is still echoed, but the times argument is invalid.
    EXPECT_FALSE(none.at(3).isValid());
}

TEST_F(JournalModelTest, TheCounterCountsPacketsNewerThanTheNewestGroupSeen) {
    server.Answer("journal", "list", Journal({}));
    server.Answer("journal", "count", {{"success", true}, {"count", 7}});
    JournalModel model;
    ASSERT_TRUE(WaitLoaded(model));
    server.ClearRequests();
    // With no group seen yet, there is no timestamp to count from, so no request goes out and the
    // counter stays 0.
    model.updateCounter();
    EXPECT_EQ(server.Calls(), Calls{}) << "nothing seen yet";
    EXPECT_EQ(model.counter(), 0);

    server.Answer("journal", "list", kTwoGroups);
    model.updateData();
    ASSERT_TRUE(WaitLoaded(model));
    QSignalSpy changed(&model, &JournalModel::counterChanged);
    model.updateCounter();
    ASSERT_TRUE(changed.wait(5000));
    // The count request carries the date of the newest group loaded, the later of the two in
    // kTwoGroups.
    EXPECT_EQ(SentData(server, "journal", "count"),
              (std::vector<QJsonObject>{{{"timestamp", "2026-03-01 10:00:09"}}}));
    EXPECT_EQ(model.counter(), 7);
    ASSERT_EQ(changed.count(), 1);
    // counterChanged carries the count as text.
    EXPECT_EQ(changed.at(0).at(0), "7");
}

}  // namespace
