/*
 * Tests ApplicationsModel against ConsoleTest's fake server. The model lists applications/list,
 * groups the reply into one row per program with its process numbers, narrows the rows locally by
 * a search, and reloads without blocking the window. Each test answers the call first and then
 * builds the model, which loads without being asked. It then waits with WaitLoaded before reading
 * rows through Value and the role names. QAbstractItemModelTester in fatal mode checks every reset
 * and row change the model makes against Qt's model rules.
 */
#include "applications_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTimer>
#include <string>
#include <vector>

#include "console_test.h"
#include "gate.h"
#include "model_test_support.h"

namespace {

using Calls = std::vector<std::string>;

// One connection as the server lists it, with the pid that the model moves into the row name.
QJsonObject Connection(const char* pid, const char* protocol, const char* src, const char* dst) {
    return {{"pid", pid}, {"protocol", protocol}, {"src", src}, {"dst", dst}};
}

// Wraps programs into a successful list reply, one entry per program with its connections array.
QJsonObject Apps(const std::vector<std::pair<const char*, QJsonArray>>& programs) {
    QJsonArray apps;
    for (const auto& [name, connections] : programs)
        apps.append(QJsonObject{{"name", name}, {"connections", connections}});
    return {{"success", true}, {"apps", apps}};
}

// The nameApp role of each row in row order, which is how the tests see both the sorting and the
// search.
std::vector<QString> Names(const ApplicationsModel& model) {
    std::vector<QString> names;
    for (int row = 0; row < model.rowCount(); ++row) names.push_back(Value(model, row, "nameApp").toString());
    return names;
}

// sshd has pid 812 twice and 901 once, Beta one connection and alpha none: repeated pids, mixed
// case and an empty program in one reply.
const QJsonObject kThreePrograms = Apps({{"sshd",
                                          {Connection("812", "TCP", "0.0.0.0:22", "0.0.0.0:*"),
                                           Connection("812", "TCP", "10.0.0.1:22", "10.0.0.7:51000"),
                                           Connection("901", "TCP", "10.0.0.1:22", "10.0.0.8:52000")}},
                                         {"Beta", {Connection("77", "UDP", "127.0.0.1:6002", "0.0.0.0:*")}},
                                         {"alpha", {}}});

class ApplicationsModelTest : public ConsoleTest {
  protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        LogIn(4);
    }
};

TEST_F(ApplicationsModelTest, OneRowPerProgramWithItsProcessNumbersAndConnections) {
    server.Answer("applications", "list", kThreePrograms);
    ApplicationsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(WaitLoaded(model));
    // A name is the program followed by its distinct pids: sshd with 812, 812, 901 gives
    // sshd[812,901]. Rows sort by code point, so Beta comes before alpha.
    EXPECT_EQ(Names(model), (std::vector<QString>{"Beta[77]", "alpha[]", "sshd[812,901]"}))
        << "capitals first";
    EXPECT_EQ(model.columnCount(), 2);
    // connApp holds the row's connections as JSON text with pid dropped and the listed order kept;
    // row 2 is sshd after sorting.
    const QJsonArray connections =
        QJsonDocument::fromJson(Value(model, 2, "connApp").toString().toUtf8()).array();
    EXPECT_EQ(
        connections,
        (QJsonArray{QJsonObject{{"protocol", "TCP"}, {"src", "0.0.0.0:22"}, {"dst", "0.0.0.0:*"}},
                    QJsonObject{{"protocol", "TCP"}, {"src", "10.0.0.1:22"}, {"dst", "10.0.0.7:51000"}},
                    QJsonObject{{"protocol", "TCP"}, {"src", "10.0.0.1:22"}, {"dst", "10.0.0.8:52000"}}}));
    // A program with no connections still gives an array, written out as an empty indented array.
    EXPECT_EQ(Value(model, 1, "connApp").toString(), "[\n]\n");
    // Roles past ConnAppRole, and the display role, give no data.
    EXPECT_FALSE(model.data(model.index(0, 0), ApplicationsModel::ConnAppRole + 1).isValid());
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::DisplayRole).isValid());
    // The list request carries an empty data object.
    EXPECT_EQ(SentData(server, "applications", "list"), std::vector<QJsonObject>{QJsonObject()});
}

TEST_F(ApplicationsModelTest, TheSearchNarrowsWhatWasLoadedWithoutAskingAgain) {
    server.Answer("applications", "list", kThreePrograms);
    ApplicationsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(WaitLoaded(model));
    // Matching is a case-insensitive substring of the program name: SSH finds sshd, a finds Beta
    // and alpha, and the empty text shows every row again.
    const std::vector<std::pair<QString, std::vector<QString>>> searches = {
        {"SSH", {"sshd[812,901]"}},
        {"a", {"Beta[77]", "alpha[]"}},
        {"zzz", {}},
        {"", {"Beta[77]", "alpha[]", "sshd[812,901]"}},
        {"s", {"sshd[812,901]"}},
    };
    for (const auto& [text, names] : searches) {
        SCOPED_TRACE(text.toStdString());
        model.searchApplication(text);
        EXPECT_EQ(Names(model), names);
    }
    // Every search filtered the one loaded list: no second request was sent.
    EXPECT_EQ(server.Calls(), Calls{"applications/list"});

    // A reload keeps the search.
    server.Answer("applications", "list",
                  Apps({{"ssh-agent", {Connection("5", "TCP", "127.0.0.1:1", "0.0.0.0:*")}}, {"x", {}}}));
    // The search s is still set after the reload: ssh-agent matches and x does not.
    model.updateModel();
    ASSERT_TRUE(WaitLoaded(model));
    EXPECT_EQ(Names(model), std::vector<QString>{"ssh-agent[5]"});
}

// The server may take half a minute to list the programs: the window goes on, the model says it is busy
// and keeps showing the last list until the new one has come.
TEST_F(ApplicationsModelTest, AReloadKeepsTheRowsAndTheWindowGoingUntilTheNewListComes) {
    server.Answer("applications", "list", kThreePrograms);
    ApplicationsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(WaitLoaded(model));

    // The handler holds the reply to the second list until gate.Open, and lets every other page
    // fall through to the stored answers.
    Gate gate;
    server.OnRequest([&](const FakeServer::request_t& request) -> std::optional<FakeServer::reply_t> {
        if (request.page != "applications") return std::nullopt;
        gate.Wait();
        return FakeServer::Reply(Apps({{"nginx", {Connection("3", "TCP", "0.0.0.0:80", "0.0.0.0:*")}}}));
    });
    // Counted from here: one change when the reload starts and one when it ends.
    QSignalSpy busyChanged(&model, &ApplicationsModel::busyChanged);
    model.updateModel();
    EXPECT_TRUE(model.busy());
    EXPECT_EQ(busyChanged.count(), 1);
    // Waits until the held request has reached the server before checking that the window still
    // runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Calls().size() == 2; }, 5000));
    bool ticked = false;
    // A 10 ms timer that fires shows the event loop keeps turning while the reply is held.
    QTimer::singleShot(10, [&] { ticked = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticked; }, 5000));
    EXPECT_TRUE(model.busy());
    // The three rows of the last list stay until the new one arrives.
    EXPECT_EQ(model.rowCount(), 3);

    gate.Open();
    ASSERT_TRUE(WaitLoaded(model));
    EXPECT_EQ(Names(model), std::vector<QString>{"nginx[3]"});
    EXPECT_EQ(busyChanged.count(), 2);
}

// A failure of the server is no empty list of programs: the screen is told why.
TEST_F(ApplicationsModelTest, AFailedLoadSaysWhyInsteadOfShowingAnEmptyList) {
    server.Answer("applications", "list", kThreePrograms);
    ApplicationsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(WaitLoaded(model));
    ASSERT_EQ(model.rowCount(), 3);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // A refusal replaces the good answer for the reload.
    server.Answer("applications", "list", {{"success", false}, {"error", "Internal error."}});
    model.updateModel();
    ASSERT_TRUE(WaitLoaded(model));
    // The refusal empties the rows through a single model reset and keeps the server's text in
    // lastError.
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.lastError(), "Internal error.");
}

TEST(AppInfoTest, ProcessNumbersAreDistinctInTheOrderFirstSeen) {
    // Pid 9 comes twice, so the distinct list keeps its first place, giving 9 then 3; an empty
    // list gives no pids.
    const QList<AppInfo> list = {
        {"a", "9", "TCP", "", ""}, {"a", "3", "UDP", "", ""}, {"a", "9", "UDP", "", ""}};
    EXPECT_EQ(GetListPids(list), (QStringList{"9", "3"}));
    EXPECT_EQ(GetListPids({}), QStringList());
}

}  // namespace
