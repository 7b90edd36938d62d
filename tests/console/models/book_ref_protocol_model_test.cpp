/*
 * Tests the protocol book model's port handling and its two-step hide-port path. checkPort's
 * grammar comes first. Then hideProtocolPart turns a port into a stored book, and hideProtocol
 * adds and applies a drop rule that uses that book. The fixture answers the book, rule and apply
 * calls of the fake server. PortStored and Hidden call one slot, wait for its Done signal and
 * return what it reported, and the test then checks which calls went out. The protocol JSON
 * reported by hideProtocolPart is what the hide window passes to hideProtocol, so a failed first
 * step must keep the second from sending anything.
 */
#include "book_ref_protocol_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <string>
#include <utility>
#include <vector>

#include "console_test.h"
#include "model_test_support.h"
#include "rule_record.h"

namespace {

using Calls = std::vector<std::string>;

const QJsonObject kDone{{"success", true}};

// One listed book whose name also serves as its value, with no members or exceptions.
QJsonObject Book(int id, const QString& name) {
    return {{"id", id},
            {"name", name},
            {"type", 0},
            {"value", name},
            {"content", QJsonArray()},
            {"exceptions", QJsonArray()}};
}

// A list reply with books 0 and 1 under names the test chooses, so a test can rename the reserved
// books.
QJsonObject Books(const QString& this_computer, const QString& others) {
    return {{"success", true}, {"refs", QJsonArray{Book(0, this_computer), Book(1, others)}}};
}

QString Json(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson());
}

// What the hide-port window passes on: the answer of hideProtocolPart as the protocol.
QString Hide(const QJsonValue& protocol, const QString& action = "drop") {
    // The timetable entry with id 9 is what the rule's timetable item must carry; fwmode 2 is the
    // mode that Hidden expects back by default.
    return Json({{"action", action},
                 {"name", "Скрыть 8080"},
                 {"fwmode", 2},
                 {"protocol", protocol},
                 {"timetable", QJsonArray{QJsonObject{{"id", 9}, {"name", "Днём"}, {"type", 0}}}}});
}

// What hideProtocolPart told: the protocol to name and the error, once all it asked was answered.
std::pair<QString, QString> PortStored(BookRefProtocolModel& model, const QString& json) {
    // The spy exists before the call, because the signal may fire during the call itself; an
    // already filled spy then skips the wait.
    QSignalSpy told(&model, &BaseBookReferenceModel::hideProtocolPartDone);
    model.hideProtocolPart(json);
    // With no signal within 5 s the error is kNoOutcome, so a test that expects an empty error
    // fails.
    if (told.isEmpty() && !told.wait(5000)) return {QString(), QString::fromLatin1(kNoOutcome)};
    // After the signal the model may still be listing the books again, so the rows are awaited as
    // well.
    if (!WaitLoaded(model)) return {QString(), QStringLiteral("still busy")};
    const QList<QVariant> arguments = told.takeFirst();
    return {arguments.at(0).toString(), arguments.at(1).toString()};
}

// What hideProtocol told: the error, once the mode it tells of is the one asked for.
QString Hidden(BookRefProtocolModel& model, const QString& json, int fwmode = 2) {
    QSignalSpy told(&model, &BaseBookReferenceModel::hideProtocolDone);
    model.hideProtocol(json);
    if (told.isEmpty() && !told.wait(5000)) return QString::fromLatin1(kNoOutcome);
    const QList<QVariant> arguments = told.takeFirst();
    const int mode = arguments.at(0).toInt();
    // A reported mode of -1 is accepted alongside the asked one, so its error text still reaches
    // the test.
    if (mode != fwmode && mode != -1) return QStringLiteral("another mode: %1").arg(mode);
    return arguments.at(1).toString();
}

class BookRefProtocolModelTest : public ConsoleTest {
  protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        LogIn(4);
        server.Answer("refbooks", "list", Books("Мой компьютер", "Другие компьютеры"));
        server.Answer("refbooks", "add", {{"success", true}, {"id", 57}});
        // Orders 0, 2 and 2 give a largest order of 2 and a count of 3. A rule placed after the
        // largest gets 3, and one placed after the count would get 4.
        server.Answer(
            "rules", "list",
            {{"success", true},
             {"rules", QJsonArray{QJsonObject{{"id", 3}, {"order", 0}}, QJsonObject{{"id", 4}, {"order", 2}},
                                  QJsonObject{{"id", 5}, {"order", 2}}}}});
        server.Answer("rules", "add", {{"success", true}, {"rule", 70}});
        server.Answer("rules", "apply", kDone);
    }

    // The data of the first request for page/action, or an empty object when none was sent.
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
    // Ports run from 1 to 65535, as one number or as low-high with low no greater than high.
    // Spaces around the numbers are allowed. Only ASCII decimal digits are read, so fullwidth
    // digits, a sign or hex are refused.
    const std::vector<std::pair<QString, bool>> cases = {
        {"8080", true},  {" 8080 ", true}, {"1024-2048", true}, {"1024 - 2048", true}, {"1", true},
        {"65535", true}, {"80-80", true},  {"0", false},        {"65536", false},      {"", false},
        {"   ", false},  {"80-", false},   {"-80", false},      {"1-2-3", false},      {"2048-1024", false},
        {"80a", false},  {"+80", false},   {"８０", false},     {"0x50", false},       {"100000", false},
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(model.checkPort(text), valid) << text.toStdString();
    // Type 1 is the protocol book type, as the stored book and the rule's protocol item show
    // below.
    EXPECT_EQ(model.getReferenceType(), 1);
}

TEST_F(BookRefProtocolModelTest, APortBecomesABookOfItsTCPAndUDPValues) {
    BookRefProtocolModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(WaitLoaded(model));
    // Drops the initial list, so that only the calls of this step are compared.
    server.ClearRequests();
    const auto [stored, error] = PortStored(model, Json({{"port", " 8080 "}}));
    EXPECT_EQ(error, QString());
    const QJsonObject protocol = QJsonDocument::fromJson(stored.toUtf8()).object();
    // The id 57 comes from the refbooks/add answer; the name and value are built from the trimmed
    // port 8080.
    EXPECT_EQ(protocol,
              (QJsonObject{{"id", 57}, {"name", "Порт 8080"}, {"type", 1}, {"value", "TCP.any:8080"}}));
    // The new book is listed beside what is staged.
    ASSERT_EQ(server.Calls(), (Calls{"refbooks/add", "refbooks/list"}));
    // The first request is the add, and its data is the book that was sent.
    const QJsonObject book = server.Requests()[0].data;
    EXPECT_EQ(book.value("name"), "Порт 8080");
    EXPECT_EQ(book.value("value"), "TCP.any:8080");
    EXPECT_EQ(book.value("visible"), true);
    EXPECT_EQ(book.value("type"), 1);
    const QJsonArray content = book.value("content").toArray();
    // One book holds both protocols: TCP first, and UDP hidden from the value shown.
    ASSERT_EQ(content.size(), 2);
    EXPECT_EQ(content[0].toObject().value("value"), "TCP.any:8080");
    EXPECT_EQ(content[1].toObject().value("value"), "UDP.any:8080");
    EXPECT_EQ(content[1].toObject().value("visible"), false);

    // The value is written from the numbers read, never copied from the text.
    server.ClearRequests();
    PortStored(model, Json({{"port", "1024 - 2048"}}));
    // From 1024 - 2048 the value gets 1024-2048, built from the parsed numbers without the spaces.
    EXPECT_EQ(server.Requests().at(0).data.value("value"), "TCP.any:1024-2048");
}

TEST_F(BookRefProtocolModelTest, AReversedOrThreePartRangeIsRefusedBeforeAnythingIsSent) {
    BookRefProtocolModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(WaitLoaded(model));
    server.ClearRequests();
    // Each of these is refused on the spot: no protocol, and the same error both reported and kept
    // in lastError.
    for (const char* port : {"9000-8000", "1-2-3", "0", ""}) {
        SCOPED_TRACE(port);
        const auto [stored, error] = PortStored(model, Json({{"port", port}}));
        EXPECT_EQ(stored, QString());
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(model.lastError(), error);
    }
    // A request with no port at all also yields no protocol.
    EXPECT_EQ(PortStored(model, "{}").first, QString());
    // None of the refused ports sent a request.
    EXPECT_EQ(server.Calls(), Calls{});

    server.Answer("refbooks", "add", {{"success", false}, {"error", "Input data not correct."}});
    // A refusal by the server passes its text on unchanged.
    EXPECT_EQ(PortStored(model, Json({{"port", "8080"}})),
              std::make_pair(QString(), QString("Input data not correct.")));
    EXPECT_EQ(model.lastError(), "Input data not correct.");
}

TEST_F(BookRefProtocolModelTest, HidingAddsADropFromTheOtherComputersToThisOneAndAppliesIt) {
    BookRefProtocolModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(WaitLoaded(model));
    server.ClearRequests();
    const QJsonObject protocol{{"id", 57}, {"name", "Порт 8080"}, {"type", 1}, {"value", "TCP.any:8080"}};
    // An empty error means the rule was added and applied.
    EXPECT_EQ(Hidden(model, Hide(protocol)), QString());
    // The books are listed to check the reserved names, the rules to find the next order, then the
    // rule is added and applied.
    EXPECT_EQ(server.Calls(), (Calls{"refbooks/list", "rules/list", "rules/add", "rules/apply"}));
    EXPECT_EQ(SentData("rules/list"), (QJsonObject{{"fwmode", 2}, {"fwtype", 2}}));
    const QJsonObject rule = SentData("rules/add");
    EXPECT_EQ(rule.value("action"), "DROP");
    EXPECT_EQ(rule.value("name"), "Скрыть 8080");
    EXPECT_EQ(rule.value("enabled"), true);
    EXPECT_EQ(rule.value("fwmode"), 2);
    EXPECT_EQ(rule.value("fwtype"), 2);
    // The largest listed order is 2, so the new rule gets 3, not the count 3 plus one.
    EXPECT_EQ(rule.value("order"), 3) << "after the largest order, not after the count";
    rule_record_t sent;
    QString error;
    // Parses the sent rule with the same reader as the rule screens use, so the items are compared
    // as records.
    ASSERT_TRUE(rule_record::FromJson(rule, sent, error)) << error.toStdString();
    // The source is book 1 and the destination book 0, the two reserved books. The protocol is the
    // book 57 from the input, and the timetable is entry 9 from Hide.
    EXPECT_EQ(sent.src, (QList<rule_item_t>{{1, QString(), 0, QString()}}));
    EXPECT_EQ(sent.dst, (QList<rule_item_t>{{0, QString(), 0, QString()}}));
    EXPECT_EQ(sent.protocol, (QList<rule_item_t>{{57, QString(), 1, QString()}}));
    EXPECT_EQ(sent.timetable, (QList<rule_item_t>{{9, QString(), 2, QString()}}));
}

TEST_F(BookRefProtocolModelTest, NoFilterWithoutItsProtocolOrWithRenamedReservedBooks) {
    BookRefProtocolModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(WaitLoaded(model));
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
        {"no protocol (a failed first step)", Hide(QJsonValue(false)), reserved, {}},
        {"a protocol without id", Hide(QJsonObject{{"name", "Порт 8080"}}), reserved, {}},
        {"an action outside the three", Hide(protocol, "reject"), reserved, {}},
        {"not JSON", "{", reserved, {}},
        {"book 0 renamed", Hide(protocol), Books("Сервер", "Другие компьютеры"), {"refbooks/list"}},
        {"book 1 renamed", Hide(protocol), Books("Мой компьютер", "Интернет"), {"refbooks/list"}},
    };
    // Malformed input is refused before any request. Renamed reserved books are caught after
    // refbooks/list, before any rule call.
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        server.Answer("refbooks", "list", c.books);
        server.ClearRequests();
        EXPECT_NE(Hidden(model, c.input), QString());
        EXPECT_FALSE(model.lastError().isEmpty());
        EXPECT_EQ(server.Calls(), c.calls);
    }
    server.Answer("refbooks", "list", Books("Сервер", "Другие компьютеры"));
    // The refusal for a renamed book 0 gives its required name and says that no filter was made.
    EXPECT_EQ(Hidden(model, Hide(protocol)),
              "Адресный справочник 0 должен называться «Мой компьютер»: фильтр не создан");

    server.Answer("refbooks", "list", reserved);
    // A refused rules/add passes its text on and stops before rules/apply.
    server.Answer("rules", "add", {{"success", false}, {"error", "Input data error"}});
    server.ClearRequests();
    EXPECT_EQ(Hidden(model, Hide(protocol)), "Input data error");
    EXPECT_EQ(server.Calls(), (Calls{"refbooks/list", "rules/list", "rules/add"}));
}

}  // namespace
