#include "book_ref_protocol_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <string>
#include <vector>

#include "console_test.h"

namespace {

using Calls = std::vector<std::string>;

const QJsonObject kDone{{"success", true}};

QJsonObject Book(int id, const QString& name) {
    return {{"id", id},
            {"name", name},
            {"type", 0},
            {"value", name},
            {"content", QJsonArray()},
            {"exceptions", QJsonArray()}};
}

QJsonObject Books(const QString& this_computer, const QString& others) {
    return {{"success", true}, {"refs", QJsonArray{Book(0, this_computer), Book(1, others)}}};
}

QString Json(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson());
}

// What the hide-port window passes on: the answer of hideProtocolPart as the protocol.
QString Hide(const QJsonValue& protocol, const QString& action = "drop") {
    return Json({{"action", action},
                 {"name", "Скрыть 8080"},
                 {"fwmode", 2},
                 {"protocol", protocol},
                 {"timetables", QJsonArray{QJsonObject{{"id", 9}, {"name", "Днём"}, {"type", 0}}}}});
}

class BookRefProtocolModelTest : public ConsoleTest {
  protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        LogIn(4);
        server.Answer("refbooks", "list", Books("Мой компьютер", "Другие компьютеры"));
        server.Answer("refbooks", "add", {{"success", true}, {"id", 57}});
        server.Answer(
            "rules", "list",
            {{"success", true},
             {"rules", QJsonArray{QJsonObject{{"id", 3}, {"order", 0}}, QJsonObject{{"id", 4}, {"order", 2}},
                                  QJsonObject{{"id", 5}, {"order", 2}}}}});
        server.Answer("rules", "add", {{"success", true}, {"rule", 70}});
        server.Answer("rules", "apply", kDone);
    }

    QJsonObject SentData(const std::string& call) {
        for (const FakeServer::request_t& request : server.Requests()) {
            if (request.page + "/" + request.action == call) return request.data;
        }
        return QJsonObject();
    }
};

TEST_F(BookRefProtocolModelTest, PortsAreOneOrTwoNumbersFromOneToTheTopInOrder) {
    BookRefProtocolModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const std::vector<std::pair<QString, bool>> cases = {
        {"8080", true},  {" 8080 ", true}, {"1024-2048", true}, {"1024 - 2048", true}, {"1", true},
        {"65535", true}, {"80-80", true},  {"0", false},        {"65536", false},      {"", false},
        {"   ", false},  {"80-", false},   {"-80", false},      {"1-2-3", false},      {"2048-1024", false},
        {"80a", false},  {"+80", false},   {"８０", false},     {"0x50", false},       {"100000", false},
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(model.checkPort(text), valid) << text.toStdString();
    EXPECT_EQ(model.getReferenceType(), 1);
}

TEST_F(BookRefProtocolModelTest, APortBecomesABookOfItsTCPAndUDPValues) {
    BookRefProtocolModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    server.ClearRequests();
    const QJsonObject protocol =
        QJsonDocument::fromJson(model.hideProtocolPart(Json({{"port", " 8080 "}})).toUtf8()).object();
    EXPECT_EQ(protocol,
              (QJsonObject{{"id", 57}, {"name", "Порт 8080"}, {"type", 1}, {"value", "TCP.any:8080"}}));
    ASSERT_EQ(server.Calls(), (Calls{"refbooks/add"}));
    const QJsonObject book = server.Requests()[0].data;
    EXPECT_EQ(book.value("name"), "Порт 8080");
    EXPECT_EQ(book.value("value"), "TCP.any:8080");
    EXPECT_EQ(book.value("visible"), true);
    EXPECT_EQ(book.value("type"), 1);
    const QJsonArray content = book.value("content").toArray();
    ASSERT_EQ(content.size(), 2);
    EXPECT_EQ(content[0].toObject().value("value"), "TCP.any:8080");
    EXPECT_EQ(content[1].toObject().value("value"), "UDP.any:8080");
    EXPECT_EQ(content[1].toObject().value("visible"), false);

    // The value is written from the numbers read, never copied from the text.
    model.hideProtocolPart(Json({{"port", "1024 - 2048"}}));
    EXPECT_EQ(server.Requests().back().data.value("value"), "TCP.any:1024-2048");
}

TEST_F(BookRefProtocolModelTest, AReversedOrThreePartRangeIsRefusedBeforeAnythingIsSent) {
    BookRefProtocolModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    server.ClearRequests();
    for (const char* port : {"9000-8000", "1-2-3", "0", ""}) {
        SCOPED_TRACE(port);
        EXPECT_EQ(model.hideProtocolPart(Json({{"port", port}})), QString());
        EXPECT_FALSE(model.lastError().isEmpty());
    }
    EXPECT_EQ(model.hideProtocolPart("{}"), QString());
    EXPECT_EQ(server.Calls(), Calls{});

    server.Answer("refbooks", "add", {{"success", false}, {"error", "Input data not correct."}});
    EXPECT_EQ(model.hideProtocolPart(Json({{"port", "8080"}})), QString());
    EXPECT_EQ(model.lastError(), "Input data not correct.");
}

TEST_F(BookRefProtocolModelTest, HidingAddsADropFromTheOtherComputersToThisOneAndAppliesIt) {
    BookRefProtocolModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    server.ClearRequests();
    const QJsonObject protocol{{"id", 57}, {"name", "Порт 8080"}, {"type", 1}, {"value", "TCP.any:8080"}};
    EXPECT_EQ(model.hideProtocol(Hide(protocol)), QString());
    EXPECT_EQ(server.Calls(),
              (Calls{"refbooks/list", "rules/list", "rules/add", "rules/apply", "refbooks/list"}));
    EXPECT_EQ(SentData("rules/list"), (QJsonObject{{"fwmode", 2}, {"fwtype", 2}}));
    const QJsonObject rule = SentData("rules/add");
    EXPECT_EQ(rule.value("action"), "DROP");
    EXPECT_EQ(rule.value("name"), "Скрыть 8080");
    EXPECT_EQ(rule.value("enabled"), true);
    EXPECT_EQ(rule.value("fwmode"), 2);
    EXPECT_EQ(rule.value("fwtype"), 2);
    EXPECT_EQ(rule.value("order"), 3) << "after the largest order, not after the count";
    EXPECT_EQ(rule.value("src"), (QJsonArray{QJsonObject{{"id", 1}, {"type", 0}}}));
    EXPECT_EQ(rule.value("dst"), (QJsonArray{QJsonObject{{"id", 0}, {"type", 0}}}));
    EXPECT_EQ(rule.value("protocol"), (QJsonArray{QJsonObject{{"id", 57}, {"type", 1}}}));
    EXPECT_EQ(rule.value("timetable"), (QJsonArray{QJsonObject{{"id", 9}, {"type", 2}}}));
}

TEST_F(BookRefProtocolModelTest, NoFilterWithoutItsProtocolOrWithRenamedReservedBooks) {
    BookRefProtocolModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    struct case_t {
        const char* name;
        QString input;
        QJsonObject books;
        Calls calls;
    };
    const QJsonObject protocol{{"id", 57}, {"type", 1}};
    const QJsonObject reserved = Books("Мой компьютер", "Другие компьютеры");
    const std::vector<case_t> cases = {
        // An empty protocol list would mean every protocol: all traffic from the others dropped.
        {"no protocol (a failed first step)", Hide(QJsonValue(false)), reserved, {"refbooks/list"}},
        {"a protocol without id", Hide(QJsonObject{{"name", "Порт 8080"}}), reserved, {"refbooks/list"}},
        {"an action outside the three", Hide(protocol, "reject"), reserved, {"refbooks/list"}},
        {"not JSON", "{", reserved, {"refbooks/list"}},
        {"book 0 renamed",
         Hide(protocol),
         Books("Сервер", "Другие компьютеры"),
         {"refbooks/list", "refbooks/list"}},
        {"book 1 renamed",
         Hide(protocol),
         Books("Мой компьютер", "Интернет"),
         {"refbooks/list", "refbooks/list"}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        server.Answer("refbooks", "list", c.books);
        server.ClearRequests();
        EXPECT_NE(model.hideProtocol(c.input), QString());
        EXPECT_FALSE(model.lastError().isEmpty());
        // Only the reload of the book itself follows a refusal.
        EXPECT_EQ(server.Calls(), c.calls);
    }
    server.Answer("refbooks", "list", Books("Сервер", "Другие компьютеры"));
    EXPECT_EQ(model.hideProtocol(Hide(protocol)),
              "Адресный справочник 0 должен называться «Мой компьютер»: фильтр не создан");

    server.Answer("refbooks", "list", reserved);
    server.Answer("rules", "add", {{"success", false}, {"error", "Input data error"}});
    server.ClearRequests();
    EXPECT_EQ(model.hideProtocol(Hide(protocol)), "Input data error");
    EXPECT_EQ(server.Calls(), (Calls{"refbooks/list", "rules/list", "rules/add", "refbooks/list"}));
}

}  // namespace
