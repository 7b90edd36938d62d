/*
 * Tests the staging behaviour that the address, protocol and timetable book models share through
 * BaseBookReferenceModel. A model lists its books from refbooks/list. addRef, editRef and
 * removeRef stage changes locally, and applyChanges sends them as edits, then additions, then
 * deletions, and then lists again. The fixture answers every refbooks call with success and marks
 * only book 5 as used by a rule, so each test replaces just the answer it needs. Removed, Applied
 * and Stored each call one slot and wait through Outcome for its Done signal, returning the
 * reported error. server.Calls then shows which requests the step sent.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "book_ref_address_model.h"
#include "book_ref_protocol_model.h"
#include "book_ref_timetable_model.h"
#include "console_test.h"
#include "gate.h"
#include "model_test_support.h"

namespace {

using Calls = std::vector<std::string>;

const QJsonObject kDone{{"success", true}};

// A failure reply; the tests expect its error text to reach lastError unchanged, or after a book
// name.
QJsonObject Refused(const char* error) {
    return {{"success", false}, {"error", error}};
}

// One item of a book's content or exceptions, with its own id, name and value.
QJsonObject Member(int id, const QString& name, const QString& value) {
    return {{"id", id},
            {"name", name},
            {"type", 0},
            {"value", value},
            {"content", QJsonArray()},
            {"exceptions", QJsonArray()}};
}

// Every book's value field is stored, yet the rows show values built from members, as the list
// test checks, so that field is not what is displayed.
QJsonObject Book(int id, const QString& name, QJsonArray content = {}, QJsonArray exceptions = {}) {
    return {{"id", id},          {"name", name},       {"type", 0},
            {"value", "stored"}, {"content", content}, {"exceptions", exceptions}};
}

// The address books: the two reserved ones, an office that includes this computer and a network but
// excludes its gateway, and two servers.
QJsonArray Listed() {
    // Rows 0 to 3 hold ids 0, 1, 5 and 6. The office's member with id 0 refers to book 0, and 22
    // is its one exception.
    return {Book(0, "Мой компьютер"), Book(1, "Другие компьютеры"),
            Book(5, "Офис", {Member(0, "Мой компьютер", "Мой компьютер"), Member(21, "", "192.168.1.0/24")},
                 {Member(22, "шлюз", "192.168.1.1")}),
            Book(6, "Серверы", {Member(23, "web", "10.0.0.1"), Member(24, "", "10.0.0.2")})};
}

// Items as the screens send them.
QString Items(std::initializer_list<QJsonObject> items) {
    // Items as the JSON array text that the QML screens pass.
    QJsonArray array;
    for (const QJsonObject& item : items) array.append(item);
    return QString::fromUtf8(QJsonDocument(array).toJson());
}

QJsonObject New(const QString& value) {
    // Id -1 marks an item that the server has not stored yet.
    return {{"id", -1}, {"value", value}, {"visible", false}};
}

QJsonObject Existing(int id, const QString& value) {
    // Keeps a listed item's id, so that an edit can carry over its other listed fields.
    return {{"id", id}, {"value", value}, {"visible", false}};
}

// Reads one role of each row in column 0, in row order, which follows the search.
std::vector<QString> Column(const QAbstractItemModel& model, int role) {
    std::vector<QString> values;
    for (int row = 0; row < model.rowCount(); ++row)
        values.push_back(model.index(row, 0).data(role).toString());
    return values;
}

std::vector<QString> Names(const QAbstractItemModel& model) {
    return Column(model, BaseBookReferenceModel::kNameRole);
}

QString Removed(BaseBookReferenceModel& model, int row) {
    // Outcome runs the call and returns the error that the Done signal carries, or a marker when
    // none comes.
    return Outcome(model, &BaseBookReferenceModel::removeRefDone, [&] { model.removeRef(row); });
}

QString Applied(BaseBookReferenceModel& model) {
    return Outcome(model, &BaseBookReferenceModel::applyChangesDone, [&] { model.applyChanges(); });
}

QString Stored(BaseBookReferenceModel& model, const QString& name, const QString& sel, const QString& exc) {
    return Outcome(model, &BaseBookReferenceModel::storeRefDone, [&] { model.storeRef(name, sel, exc); });
}

// Lists again as `ask` does, and waits for the rows.
template <typename Ask>
bool ListedAgain(BaseBookReferenceModel& model, Ask ask) {
    // Waits for the rows, so that the next check sees the list this call asked for.
    ask();
    return WaitLoaded(model);
}

class BookReferenceModelTest : public ConsoleTest {
  protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        LogIn(1);
        server.Answer("refbooks", "list", {{"success", true}, {"refs", Listed()}});
        server.Answer("refbooks", "add", {{"success", true}, {"id", 40}});
        server.Answer("refbooks", "edit", kDone);
        server.Answer("refbooks", "del", kDone);
        // The office is used by a rule.
        server.OnRequest([](const FakeServer::request_t& request) -> std::optional<FakeServer::reply_t> {
            if (request.action != "exists") return std::nullopt;
            return FakeServer::Reply({{"success", true}, {"exists", request.data.value("id") == 5}});
        });
    }

    // The data of each request with this action, in the order sent.
    std::vector<QJsonObject> Sent(const std::string& action) {
        std::vector<QJsonObject> sent;
        for (const FakeServer::request_t& request : server.Requests()) {
            if (request.action == action) sent.push_back(request.data);
        }
        return sent;
    }
};

TEST_F(BookReferenceModelTest, ListsOneRowPerBookWithItsComposition) {
    BookRefAddressModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(WaitLoaded(model));
    EXPECT_EQ(server.Calls(), (Calls{"refbooks/list"}));
    // The address model lists with type 0.
    EXPECT_EQ(server.Requests()[0].data, (QJsonObject{{"type", 0}}));
    EXPECT_EQ(Names(model), (std::vector<QString>{"Мой компьютер", "Другие компьютеры", "Офис", "Серверы"}));
    // Members are joined with ; and exceptions follow after the word Исключения. A reserved book
    // with no members shows its name.
    EXPECT_EQ(
        Column(model, BaseBookReferenceModel::kValueRole),
        (std::vector<QString>{"Мой компьютер", "Другие компьютеры",
                              "Мой компьютер;192.168.1.0/24 Исключения: 192.168.1.1", "10.0.0.1;10.0.0.2"}));
    // The exceptions role gives JSON with chid, value and name for each exception.
    EXPECT_EQ(
        QJsonDocument::fromJson(model.index(2, 0).data(BaseBookReferenceModel::kExceptionsRole).toByteArray())
            .array(),
        (QJsonArray{QJsonObject{{"chid", 22}, {"value", "192.168.1.1"}, {"name", "шлюз"}}}));
    // kIdRole is the server's id 6, not the row number 3.
    EXPECT_EQ(model.index(3, 0).data(BaseBookReferenceModel::kIdRole), 6);
    EXPECT_EQ(model.getReferenceType(), 0);
    EXPECT_FALSE(model.isModify());
}

// The requests that each scenario sends after the load, in order.
TEST_F(BookReferenceModelTest, EachScenarioSendsExactlyItsRequests) {
    // act stages and applies against a freshly loaded model; calls is every request it should
    // send, in order.
    struct scenario_t {
        const char* name;
        std::function<void(BaseBookReferenceModel&)> act;
        Calls calls;
    };
    const std::vector<scenario_t> scenarios = {
        {"edits, then additions, then deletions",
         [](BaseBookReferenceModel& model) {
             // The staging order is add, remove, edit, yet the requests go out as edit, add, del
             // and then a list.
             model.addRef("Новый", Items({New("10.1.1.1")}), "[]");
             Removed(model, 3);
             model.editRef(0, "Мой компьютер", "[]", "[]");
             Applied(model);
         },
         // The deletion asks at once whether anything links to the book.
         {"refbooks/exists", "refbooks/edit", "refbooks/add", "refbooks/del", "refbooks/list"}},
        {"one edit for two edits of a book",
         [](BaseBookReferenceModel& model) {
             // Two edits of row 3 are merged: only the second content is sent, in one edit
             // request.
             model.editRef(3, "Серверы", Items({Existing(23, "10.0.0.1")}), "");
             model.editRef(3, "Серверы", Items({Existing(24, "10.0.0.2")}), "");
             Applied(model);
         },
         {"refbooks/edit", "refbooks/list"}},
        {"a staged book removed",
         [](BaseBookReferenceModel& model) {
             model.addRef("Новый", Items({New("10.1.1.1")}), "[]");
             // Removing the staged book at row 4 only drops it locally, so the apply has nothing
             // to send but the list.
             EXPECT_EQ(Removed(model, 4), QString());
             Applied(model);
         },
         {"refbooks/list"}},
        {"a book that a rule uses",
         [](BaseBookReferenceModel& model) { Removed(model, 2); },
         {"refbooks/exists"}},
        {"cancel during a search",
         [](BaseBookReferenceModel& model) {
             // cancelChanges drops the staged add and the staged edit, even under a search, and
             // sends nothing.
             model.searchValue("10.0");
             model.addRef("10.0 сеть", Items({New("10.0.0.0/8")}), "");
             model.editRef(0, "Серверы 2", "", "");
             model.cancelChanges();
         },
         {}},
        {"the reserved books renamed or removed",
         [](BaseBookReferenceModel& model) {
             // Renaming or removing rows 0 and 1 is refused locally with an error.
             EXPECT_FALSE(model.editRef(0, "Мой ноутбук", "", ""));
             EXPECT_FALSE(Removed(model, 1).isEmpty());
             EXPECT_FALSE(model.lastError().isEmpty());
         },
         {}},
        {"rows outside the table",
         [](BaseBookReferenceModel& model) {
             // Rows 4 and -1 are outside the four listed rows, so no exists check is sent for
             // them.
             EXPECT_FALSE(Removed(model, 4).isEmpty());
             EXPECT_FALSE(Removed(model, -1).isEmpty());
             model.editRef(4, "X", "", "");
         },
         {}},
    };
    for (const scenario_t& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        // A new model per scenario; each scenario ends applied, cancelled or with nothing staged,
        // so isModify is false.
        BookRefAddressModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        ASSERT_TRUE(WaitLoaded(model));
        server.ClearRequests();
        scenario.act(model);
        EXPECT_EQ(server.Calls(), scenario.calls);
        EXPECT_FALSE(model.isModify());
    }
}

TEST_F(BookReferenceModelTest, StagedBooksAreShownAndSentWithTheNamesTheirItemsWereListedWith) {
    BookRefAddressModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(WaitLoaded(model));
    QSignalSpy changed(&model, &BaseBookReferenceModel::contentChanged);
    ASSERT_TRUE(model.addRef("Новый", Items({New("10.1.1.1"), New("10.1.1.2")}), Items({New("10.1.1.3")})));
    // A book with no items at all may be staged.
    ASSERT_TRUE(model.addRef("Пустой", "", ""));
    EXPECT_EQ(Column(model, BaseBookReferenceModel::kValueRole).at(4),
              "10.1.1.1;10.1.1.2 Исключения: 10.1.1.3");
    // A book with no items shows the word Все.
    EXPECT_EQ(Column(model, BaseBookReferenceModel::kValueRole).at(5), "Все");
    // The office keeps this computer and its network, and gains an address.
    ASSERT_TRUE(model.editRef(
        2, "Офис", Items({Existing(0, "Мой компьютер"), Existing(21, "192.168.1.0/24"), New("10.9.9.9")}),
        Items({Existing(22, "192.168.1.1")})));
    // One contentChanged signal per staged change: two adds and one edit give 3.
    EXPECT_EQ(changed.count(), 3);
    EXPECT_TRUE(model.isModify());

    EXPECT_EQ(Applied(model), QString());
    // The office's edit carries id 5, is sent visible, and has a value rebuilt with the new
    // address.
    const QJsonObject edit = Sent("edit").at(0);
    EXPECT_EQ(edit.value("id"), 5);
    EXPECT_EQ(edit.value("visible"), true);
    EXPECT_EQ(edit.value("value"), "Мой компьютер;192.168.1.0/24;10.9.9.9 Исключения: 192.168.1.1");
    const QJsonArray content = edit.value("content").toArray();
    ASSERT_EQ(content.size(), 3);
    // A kept item returns with its listed name, type and id 21, though the screen sent only id and
    // value.
    EXPECT_EQ(content[1].toObject(),
              (QJsonObject{
                  {"id", 21}, {"name", ""}, {"value", "192.168.1.0/24"}, {"type", 0}, {"visible", false}}));
    // A new item keeps id -1 and takes its value as its name.
    EXPECT_EQ(content[2].toObject().value("id"), -1);
    EXPECT_EQ(content[2].toObject().value("name"), "10.9.9.9");
    // The exception 22 gets back its listed name шлюз.
    EXPECT_EQ(edit.value("exceptions").toArray().at(0).toObject().value("name"), "шлюз");
    // Two additions, in the order staged; the empty book has no content.
    const std::vector<QJsonObject> added = Sent("add");
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0].value("id"), -1);
    EXPECT_EQ(added[0].value("name"), "Новый");
    EXPECT_EQ(added[1].value("content").toArray().size(), 0);
    EXPECT_FALSE(model.isModify());
}

TEST_F(BookReferenceModelTest, TheReservedBooksKeepTheirNamesAndTheirMembersMayChange) {
    BookRefAddressModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(WaitLoaded(model));
    // The reserved book 1 may gain exceptions while keeping its name.
    ASSERT_TRUE(model.editRef(1, "Другие компьютеры", "", Items({New("10.0.0.7")})));
    EXPECT_EQ(model.index(1, 0).data(BaseBookReferenceModel::kValueRole),
              "Другие компьютеры Исключения: 10.0.0.7");
    server.ClearRequests();
    Applied(model);
    // The name sent is unchanged, and the one staged exception goes with it.
    EXPECT_EQ(Sent("edit").at(0).value("name"), "Другие компьютеры");
    EXPECT_EQ(Sent("edit").at(0).value("exceptions").toArray().size(), 1);
}

TEST_F(BookReferenceModelTest, OnlyTheReservedBooksAreReservedAndBookNamesHaveMoreThanBlanks) {
    BookRefAddressModel model;
    // Only ids 0 and 1 are reserved: 5 and -1 are not.
    EXPECT_TRUE(model.isReserved(0));
    EXPECT_TRUE(model.isReserved(1));
    EXPECT_FALSE(model.isReserved(5));
    EXPECT_FALSE(model.isReserved(-1));
    EXPECT_TRUE(model.checkName("Офис"));
    // A name of blanks only, or one spanning two lines, is refused.
    EXPECT_FALSE(model.checkName(" "));
    EXPECT_FALSE(model.checkName("a\nb"));
}

// A book that a filter is to name at once is stored by itself: what else is staged stays staged.
TEST_F(BookReferenceModelTest, AStoredBookIsSentAloneAndTheStagedWorkStays) {
    BookRefAddressModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(WaitLoaded(model));
    ASSERT_TRUE(model.addRef("Склад", Items({New("10.0.0.9")}), ""));
    ASSERT_TRUE(model.editRef(3, "Серверы", Items({New("10.0.0.3")}), ""));
    server.ClearRequests();
    // The server now lists the new book 40, so the list after the add shows it among the listed
    // rows, ahead of the staged ones.
    QJsonArray listed = Listed();
    listed.append(Book(40, "10.0.0.7", {Member(41, "10.0.0.7", "10.0.0.7")}));
    server.Answer("refbooks", "list", {{"success", true}, {"refs", listed}});
    // The stored book goes out by itself as an add, followed by a list.
    EXPECT_EQ(Stored(model, "10.0.0.7", Items({New("10.0.0.7")}), "[]"), QString());
    EXPECT_EQ(server.Calls(), (Calls{"refbooks/add", "refbooks/list"}));
    const QJsonObject added = Sent("add").at(0);
    EXPECT_EQ(added.value("name"), "10.0.0.7");
    EXPECT_EQ(added.value("content").toArray().at(0).toObject().value("value"), "10.0.0.7");
    // The staged add and edit are untouched by the store.
    EXPECT_TRUE(model.isModify());
    EXPECT_EQ(Names(model), (std::vector<QString>{"Мой компьютер", "Другие компьютеры", "Офис", "Серверы",
                                                  "10.0.0.7", "Склад"}));
    // The staged edit of row 3 is still what the row shows after the list.
    EXPECT_EQ(model.index(3, 0).data(BaseBookReferenceModel::kValueRole), "10.0.0.3");
    server.ClearRequests();
    ASSERT_TRUE(ListedAgain(model, [&] { model.refresh(); }));
    EXPECT_EQ(model.lastError(), QString());
    EXPECT_EQ(server.Calls(), (Calls{"refbooks/list"}));
    EXPECT_TRUE(model.isModify()) << "a refresh keeps what is staged";

    server.ClearRequests();
    EXPECT_FALSE(Stored(model, "Плохой", Items({New("10.0.0.300")}), "[]").isEmpty());
    EXPECT_EQ(server.Calls(), Calls{}) << "an unreadable book is not sent";
    server.Answer("refbooks", "add", Refused("Input data error"));
    // A refused store reports the server's text and still lists again.
    EXPECT_EQ(Stored(model, "10.0.0.8", Items({New("10.0.0.8")}), "[]"), "Input data error");
    EXPECT_EQ(model.lastError(), "Input data error");
    EXPECT_EQ(server.Calls(), (Calls{"refbooks/add", "refbooks/list"}));
}

// Any local user can raise the announcement of a replaced configuration: the books are listed again around
// what is staged, and the screens are told that the data changed under it until it is applied or dropped.
TEST_F(BookReferenceModelTest, AReplacedConfigurationKeepsWhatIsStagedAndSaysSo) {
    // The three ways the staged work can end; each must lower the flag again.
    const std::vector<std::pair<const char*, std::function<void(BaseBookReferenceModel&)>>> ends = {
        {"applied", [](BaseBookReferenceModel& model) { Applied(model); }},
        {"cancelled", [](BaseBookReferenceModel& model) { model.cancelChanges(); }},
        {"reloaded away",
         [](BaseBookReferenceModel& model) { ListedAgain(model, [&] { model.updateData(); }); }},
    };
    for (const auto& [end, finish] : ends) {
        SCOPED_TRACE(end);
        server.Answer("refbooks", "list", {{"success", true}, {"refs", Listed()}});
        BookRefAddressModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        ASSERT_TRUE(WaitLoaded(model));
        QSignalSpy told(&model, &BaseBookReferenceModel::changedUnderEditsChanged);
        server.ClearRequests();
        // With nothing staged, a replaced configuration only lists again and raises no flag.
        ASSERT_TRUE(ListedAgain(model, [&] { model.needUpdate(); }));
        EXPECT_EQ(server.Calls(), (Calls{"refbooks/list"}));
        EXPECT_FALSE(model.changedUnderEdits()) << "nothing was staged";

        ASSERT_TRUE(model.addRef("Склад", Items({New("10.0.0.9")}), ""));
        ASSERT_TRUE(model.editRef(3, "Серверы", Items({New("10.0.0.3")}), ""));
        // The server now lists a new book 40, so the staged Склад moves after it and keeps its
        // place among the staged rows.
        QJsonArray listed = Listed();
        listed.append(Book(40, "Импорт", {Member(41, "", "10.0.0.7")}));
        server.Answer("refbooks", "list", {{"success", true}, {"refs", listed}});
        server.ClearRequests();
        ASSERT_TRUE(ListedAgain(model, [&] { model.needUpdate(); }));
        EXPECT_EQ(server.Calls(), (Calls{"refbooks/list"}));
        EXPECT_EQ(Names(model), (std::vector<QString>{"Мой компьютер", "Другие компьютеры", "Офис", "Серверы",
                                                      "Импорт", "Склад"}));
        // The staged edit of row 3 survives the new list.
        EXPECT_EQ(model.index(3, 0).data(BaseBookReferenceModel::kValueRole), "10.0.0.3");
        EXPECT_TRUE(model.isModify());
        EXPECT_TRUE(model.changedUnderEdits());
        // The flag is raised once, with one change signal.
        EXPECT_EQ(told.count(), 1);

        finish(model);
        EXPECT_FALSE(model.isModify());
        EXPECT_FALSE(model.changedUnderEdits());
        // The ending lowers the flag, which is the second change signal.
        EXPECT_EQ(told.count(), 2);
    }
}

TEST_F(BookReferenceModelTest, ItemValuesTheEngineCannotReadAreNotStaged) {
    BookRefAddressModel addresses;
    BookRefProtocolModel protocols;
    BookRefTimetableModel timetables;
    // Each model lists the fake's same books, whatever type it asks for.
    ASSERT_TRUE(WaitLoaded(addresses) && WaitLoaded(protocols) && WaitLoaded(timetables));
    QAbstractItemModelTester addressTester(&addresses, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester protocolTester(&protocols,
                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester timetableTester(&timetables,
                                             QAbstractItemModelTester::FailureReportingMode::Fatal);
    struct case_t {
        BaseBookReferenceModel* model;
        QString name;
        QString sel;
        QString exc;
        bool staged;
    };
    // Address items accept a network, a range, any, a host name and IPv6. They refuse a bad octet,
    // a reversed range, a space, an empty value, a non-array, a string id, an empty name and a
    // two-line name. Protocol items accept mask 0x0a and refuse 0x1000. Timetable items refuse a
    // weekly entry with no days and hour 25.
    const std::vector<case_t> cases = {
        {&addresses, "Сеть", Items({New("10.0.0.0/8")}), Items({New("10.0.0.1-10.0.0.9")}), true},
        {&addresses, "Любой", Items({New("any"), New("host.example"), New("fd00::/8")}), "", true},
        {&addresses, "Плохой адрес", Items({New("10.0.0.300")}), "", false},
        {&addresses, "Обратный диапазон", Items({New("10.0.0.9-10.0.0.1")}), "", false},
        {&addresses, "Пробел", Items({New("foo bar")}), "", false},
        {&addresses, "Пусто", Items({New("")}), "", false},
        {&addresses, "Не массив", "{\"id\": -1}", "", false},
        {&addresses, "Текстовый id", Items({{{"id", "5"}, {"value", "10.0.0.1"}}}), "", false},
        {&addresses, "", Items({New("10.0.0.1")}), "", false},
        {&addresses, "Две\nстроки", Items({New("10.0.0.1")}), "", false},
        {&protocols, "Веб", Items({New("TCP.any:80"), New("ICMP")}), "", true},
        {&protocols, "Команды", Items({{{"id", -1}, {"value", "TCP.any:443"}, {"mask", 0x0a}}}), "", true},
        {&protocols, "Обратные порты", Items({New("TCP.any:90-80")}), "", false},
        {&protocols, "Неизвестные биты", Items({{{"id", -1}, {"value", "TCP.any:443"}, {"mask", 0x1000}}}),
         "", false},
        {&timetables, "Днём", Items({New("Ежедневно 09:00-18:00"), New("Еженедельно 12:00-13:00 по Пн, Ср")}),
         "", true},
        {&timetables, "Без дней", Items({New("Еженедельно 00:00-23:59")}), "", false},
        {&timetables, "25 часов", Items({New("Ежедневно 25:00-26:00")}), "", false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const int rows = c.model->rowCount();
        // Staged exactly when addRef returns true: the row count grows by one, and lastError stays
        // empty.
        EXPECT_EQ(c.model->addRef(c.name, c.sel, c.exc), c.staged);
        EXPECT_EQ(c.model->rowCount(), rows + (c.staged ? 1 : 0));
        EXPECT_EQ(c.model->lastError().isEmpty(), c.staged);
    }
    server.ClearRequests();
    Applied(protocols);
    // The second protocol add is Команды: its mask 0x0a is sent after the value as [10], in
    // decimal.
    EXPECT_EQ(Sent("add").at(1).value("content").toArray().at(0).toObject().value("value"),
              "TCP.any:443[10]");
    // Protocol books are added with type 1.
    EXPECT_EQ(Sent("add").at(0).value("type"), 1);
}

TEST_F(BookReferenceModelTest, ARefusedChangeIsReportedAndStaysStagedAfterTheReload) {
    server.Answer("refbooks", "edit", Refused("Input data not correct."));
    BookRefAddressModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(WaitLoaded(model));
    model.editRef(3, "Серверы 2", Items({Existing(23, "10.0.0.1")}), "");
    model.addRef("Новый", Items({New("10.1.1.1")}), "");
    server.ClearRequests();
    // The refusal is prefixed with the staged name of the refused book and a colon.
    EXPECT_EQ(Applied(model), "Серверы 2: Input data not correct.");
    EXPECT_EQ(model.lastError(), "Серверы 2: Input data not correct.");
    // A refused edit does not stop the apply: the add and the list are still sent.
    EXPECT_EQ(server.Calls(), (Calls{"refbooks/edit", "refbooks/add", "refbooks/list"}));
    EXPECT_TRUE(model.isModify());
    // The add succeeded and left staging, and the fake list does not contain it. The refused edit
    // is still staged and shown as Серверы 2.
    EXPECT_EQ(Names(model),
              (std::vector<QString>{"Мой компьютер", "Другие компьютеры", "Офис", "Серверы 2"}));
}

TEST_F(BookReferenceModelTest, ABookInUseIsNotDeletedAndTheScreenIsToldWhy) {
    BookRefAddressModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(WaitLoaded(model));
    // The exists answer is true for book 5, and the model itself gives this text; nothing is
    // staged.
    EXPECT_EQ(Removed(model, 2), "Exist links to reference.");
    EXPECT_EQ(model.lastError(), "Exist links to reference.");
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_FALSE(model.isModify());

    server.OnRequest([](const FakeServer::request_t& request) -> std::optional<FakeServer::reply_t> {
        // A refusal of the exists check itself is passed on as the error.
        if (request.action == "exists") return FakeServer::Reply(Refused("Permission denied"));
        return std::nullopt;
    });
    EXPECT_EQ(Removed(model, 3), "Permission denied");
    EXPECT_EQ(model.lastError(), "Permission denied");
}

// The window goes on while the server stores: what is staged meanwhile stays staged for the next apply.
TEST_F(BookReferenceModelTest, AnApplyWaitsForNothingAndWhatIsStagedMeanwhileStays) {
    BookRefAddressModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(WaitLoaded(model));
    Gate gate;
    server.OnRequest([&](const FakeServer::request_t& request) -> std::optional<FakeServer::reply_t> {
        // Holds every add until gate.Open, while other calls are answered at once.
        if (request.action == "add") gate.Wait();
        return std::nullopt;
    });
    QSignalSpy applied(&model, &BaseBookReferenceModel::applyChangesDone);
    ASSERT_TRUE(model.addRef("Первый", Items({New("10.1.1.1")}), ""));
    model.applyChanges();
    // applyChanges returns at once, and the model stays busy while the add is held.
    EXPECT_TRUE(model.busy());
    ASSERT_TRUE(model.addRef("Второй", Items({New("10.1.1.2")}), ""));
    // A second apply while the first is still sending is refused at once with this text.
    EXPECT_EQ(Applied(model), "Предыдущие изменения справочников ещё отправляются");
    ASSERT_EQ(applied.count(), 1) << "the refusal, at once";
    applied.clear();
    gate.Open();
    ASSERT_TRUE(applied.wait(5000));
    // The held apply ends with no error, having sent one add only.
    EXPECT_EQ(applied.at(0).at(0).toString(), QString());
    EXPECT_FALSE(model.busy());
    EXPECT_EQ(Sent("add").size(), 1u);
    EXPECT_TRUE(model.isModify());
    // The book staged during the apply is still staged and shown last.
    EXPECT_EQ(Names(model).back(), "Второй");
}

TEST_F(BookReferenceModelTest, ASearchFindsNamesAndValuesInAnyCaseStagedBooksToo) {
    BookRefAddressModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(WaitLoaded(model));
    // The search ignores case: ОФ finds Офис.
    model.searchValue("ОФ");
    EXPECT_EQ(Names(model), (std::vector<QString>{"Офис"}));
    // Values are searched too: 10.0.0 matches only the servers book.
    model.searchValue("10.0.0");
    EXPECT_EQ(Names(model), (std::vector<QString>{"Серверы"}));
    model.addRef("AB", Items({New("10.0.0.5")}), "");
    // A staged book that matches the search is shown after the listed ones.
    EXPECT_EQ(Names(model), (std::vector<QString>{"Серверы", "AB"}));
    // The rows are those of the search: row 1 is the staged book.
    EXPECT_TRUE(model.editRef(1, "AB 2", Items({New("10.0.0.6")}), ""));
    EXPECT_EQ(Removed(model, 1), QString());
    EXPECT_EQ(Names(model), (std::vector<QString>{"Серверы"}));
    model.editRef(0, "Серверы 2", Items({Existing(24, "10.0.0.2")}), "");
    model.cancelChanges();
    // Cancelling drops the staged edit and keeps the search.
    EXPECT_EQ(Names(model), (std::vector<QString>{"Серверы"}));
    model.resetSearch();
    EXPECT_EQ(model.rowCount(), 4);
}

TEST_F(BookReferenceModelTest, NamesAreUniqueAmongTheListedAndTheStaged) {
    BookRefProtocolModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(WaitLoaded(model));
    EXPECT_FALSE(model.checkProtocolIsUnique("Офис"));
    // A name is free for the row that already holds it: row 2 is Офис.
    EXPECT_TRUE(model.checkProtocolIsUnique("Офис", 2));
    EXPECT_TRUE(model.checkProtocolIsUnique("Склад"));
    model.addRef("Склад", Items({New("TCP.any:80")}), "");
    EXPECT_FALSE(model.checkProtocolIsUnique("Склад")) << "a staged book counts too";
    // Row 4 is the staged book itself, so its own name is free to it.
    EXPECT_TRUE(model.checkProtocolIsUnique("Склад", 4));
    model.searchValue("Склад");
    EXPECT_FALSE(model.checkProtocolIsUnique("Офис")) << "hidden by the search, still there";
    // Row 7 does not exist, so no row is excluded and Офис stays taken.
    EXPECT_FALSE(model.checkProtocolIsUnique("Офис", 7)) << "no such row";
}

TEST_F(BookReferenceModelTest, ARefusedListGivesAnEmptyModelThroughAReset) {
    BookRefTimetableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(WaitLoaded(model));
    // The timetable model lists with type 2.
    EXPECT_EQ(server.Requests().back().data, (QJsonObject{{"type", 2}}));
    ASSERT_EQ(model.rowCount(), 4);
    server.Answer("refbooks", "list", Refused("Internal error."));
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    ASSERT_TRUE(ListedAgain(model, [&] { model.updateData(); }));
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.lastError(), "Internal error.");
    // An empty model answers with no data, and so do roles past kExceptionsRole.
    EXPECT_FALSE(model.data(model.index(0, 0), BaseBookReferenceModel::kNameRole).isValid());
    EXPECT_FALSE(model.data(model.index(0, 0), BaseBookReferenceModel::kExceptionsRole + 1).isValid());
}

TEST_F(BookReferenceModelTest, TheAddressFormsChecksAgreeWithTheValueGrammar) {
    BookRefAddressModel model;
    // An empty field passes each form check.
    EXPECT_TRUE(model.checkIpAddress(""));
    EXPECT_TRUE(model.checkIpAddress("1.20.3.4"));
    EXPECT_FALSE(model.checkIpAddress("01.002.3.4"));  // octal to the C library
    EXPECT_FALSE(model.checkIpAddress("1a2b3c4"));
    EXPECT_TRUE(model.checkIpV6Address(""));
    EXPECT_TRUE(model.checkIpV6Address("fd00::1"));
    // An IPv6 prefix is not an address; its length is checked on its own, up to 128.
    EXPECT_FALSE(model.checkIpV6Address("fd00::/8"));
    EXPECT_TRUE(model.checkIpV6Prefix("64"));
    EXPECT_FALSE(model.checkIpV6Prefix("132"));
    EXPECT_TRUE(model.checkIpRange("10.0.0.9", "10.0.0.10"));
    EXPECT_FALSE(model.checkIpRange("10.0.0.10", "10.0.0.9"));
    EXPECT_TRUE(model.checkAddressValue("10.0.0.0/8"));
    // checkAddressValue refuses any, and the address model refuses a port.
    EXPECT_FALSE(model.checkAddressValue("any"));
    EXPECT_FALSE(model.checkPort("80"));
    EXPECT_TRUE(model.checkValue("10.0.0.0/8"));
    // Each model's checkValue takes only its own book type's values.
    EXPECT_FALSE(model.checkValue("TCP.any:80"));
    BookRefProtocolModel protocols;
    EXPECT_TRUE(protocols.checkValue("TCP.any:80"));
    EXPECT_FALSE(protocols.checkIpAddress("10.0.0.1"));
    BookRefTimetableModel timetables;
    EXPECT_TRUE(timetables.checkTime("8:05"));
    // Times are H:MM with hours up to 23.
    EXPECT_FALSE(timetables.checkTime("24:00"));
}

}  // namespace
