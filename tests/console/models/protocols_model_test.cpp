/*
 * Tests ProtocolsModel against the fake console server. Each test logs in, gives the server canned
 * answers per page and action, and waits for the model's load before checking the calls sent and
 * the rows shown. The first test leaves every page unanswered. The second checks how nested
 * templates are described and how an addition with children is sent.
 */
#include "protocols_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <string>
#include <vector>

#include "console_test.h"
#include "model_test_support.h"

namespace {

using Calls = std::vector<std::string>;
using ProtocolsModelTest = ConsoleTest;

// The name is protocol and ports run together; childs nests further templates.
QJsonObject Template(int id, const QString& protocol, const QString& ports, QJsonArray childs = {}) {
    return {
        {"id", id}, {"name", protocol + ports}, {"protocol", protocol}, {"ports", ports}, {"childs", childs}};
}

TEST_F(ProtocolsModelTest, TheServerHasNoSuchPageSoTheModelStaysEmpty) {
    LogIn(1);
    ProtocolsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(WaitLoaded(model));
    // An empty model still lists once on creation.
    EXPECT_EQ(server.Calls(), (Calls{"protocols/list"}));
    EXPECT_EQ(model.rowCount(), 0);
    server.ClearRequests();
    // Children 1 and 2 are passed, but the unanswered add sends no add_child.
    model.addProtocol("Веб", "TCP", "80", {1, 2});
    model.removeProtocol(3);
    model.editProtocol(3, "Веб", "TCP", "80", {});
    ASSERT_TRUE(WaitLoaded(model));
    // Only add and del appear, with no listing after them, unlike the answered add below; the
    // editProtocol call adds no request to the expected calls.
    EXPECT_EQ(server.Calls(), (Calls{"protocols/add", "protocols/del"}));
    EXPECT_FALSE(model.data(model.index(0, 0), ProtocolsModel::kNameRole).isValid());
}

TEST_F(ProtocolsModelTest, TemplatesDescribeThemselvesWithTheirChildren) {
    LogIn(1);
    server.Answer(
        "protocols", "list",
        {{"success", true},
         {"protocols",
          QJsonArray{Template(1, "TCP", "80", {Template(2, "UDP", "53", {Template(3, "ICMP", "")})}),
                     QJsonObject{{"name", "Без id"}, {"protocol", "TCP"}, {"ports", "22"}}}}});
    server.Answer("protocols", "add", {{"success", true}, {"id", 9}});
    server.Answer("protocols", "add_child", {{"success", true}});
    ProtocolsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(WaitLoaded(model));
    ASSERT_EQ(model.rowCount(), 2);
    // A template's description is each template, itself then its descendants, as protocol.ports
    // followed by a semicolon; ICMP has empty ports.
    EXPECT_EQ(model.index(0, 0).data(ProtocolsModel::kDescriptionRole), "TCP.80;UDP.53;ICMP.;");
    EXPECT_EQ(model.index(1, 0).data(ProtocolsModel::kDescriptionRole), "TCP.22;");
    // A template listed without id shows id 0.
    EXPECT_EQ(model.index(1, 0).data(ProtocolsModel::kIdRole), 0);
    EXPECT_EQ(model.roleNames().value(ProtocolsModel::kDescriptionRole), "desc");

    server.ClearRequests();
    model.addProtocol("Веб", "TCP", "80", {});
    ASSERT_TRUE(WaitLoaded(model));
    EXPECT_EQ(server.Calls(), (Calls{"protocols/add", "protocols/list"}));
    server.ClearRequests();
    model.addProtocol("Веб", "TCP", "80", {4, 5});
    ASSERT_TRUE(WaitLoaded(model));
    // Each child gets its own add_child after the add, then the model lists again.
    EXPECT_EQ(server.Calls(),
              (Calls{"protocols/add", "protocols/add_child", "protocols/add_child", "protocols/list"}));
    // Index 2 is the second add_child; parent is the id 9 from the add answer.
    EXPECT_EQ(server.Requests()[2].data, (QJsonObject{{"parent", 9}, {"child", 5}}));
}

}  // namespace
