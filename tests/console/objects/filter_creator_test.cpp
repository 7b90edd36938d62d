/*
 * Tests FilterCreator, which turns a JSON description of connections into address and protocol
 * items on the server, then one firewall rule that refers to them, then an apply. The fixture logs
 * in and lists the two reserved books. It answers the rules list, add and apply, and scripts
 * refbooks/add to hand out ids from nextId_ and to refuse one value. Each test checks the calls
 * made, the values registered, the rule sent, and that items registered by a failed call are
 * deleted again. Requests given together are made one after another.
 */
#include "filter_creator.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "console_test.h"
#include "waiting.h"

namespace {

using Calls = std::vector<std::string>;

// One connection entry: a protocol, then source and destination as address or address:port text.
QJsonObject Connection(const QString& prt, const QString& src, const QString& dst) {
    return {{"prt", prt}, {"src", src}, {"dst", dst}};
}

// The creator's input as JSON text. By default it is blocked, in mode 1, with a non-empty name.
QString Input(const QJsonArray& connections, bool blocked = true, int fwmode = 1,
              const QString& name = "Блокировка") {
    return QString::fromUtf8(
        QJsonDocument(
            QJsonObject{{"name", name}, {"conn", connections}, {"blocked", blocked}, {"fwmode", fwmode}})
            .toJson());
}

// For example, Refs({100}, 0) gives {"refs":[{"id":100,"type":0}]}. The tests compare its "refs"
// array with a list in the rule.
QJsonObject Refs(std::initializer_list<int> ids, int itemtype) {
    QJsonArray refs;
    for (const int id : ids) refs.append(QJsonObject{{"id", id}, {"type", itemtype}});
    return {{"refs", refs}};
}

// What a book of the address or protocol books that holds just `value` lists as.
QJsonObject ItemBook(int id, int itemtype, const QString& value) {
    const QJsonObject member{{"id", id + 1},   {"name", value},           {"type", itemtype},
                             {"value", value}, {"content", QJsonArray()}, {"exceptions", QJsonArray()}};
    return {{"id", id},
            {"name", value},
            {"type", itemtype},
            {"value", value},
            {"content", QJsonArray{member}},
            {"exceptions", QJsonArray()}};
}

// Starts a creation and waits for createBlockedFilterDone. The text returned is the error, empty
// on success.
QString Created(FilterCreator& creator, const QString& input, bool app = false) {
    return Outcome(creator, &FilterCreator::createBlockedFilterDone,
                   [&] { creator.createBlockedFilter(input, app); });
}

class FilterCreatorTest : public ConsoleTest {
  protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        LogIn(1);
        ListBooks({});
        // The highest listed order is 4, so a new rule is expected to get order 4 + 1 = 5.
        server.Answer("rules", "list",
                      {{"success", true},
                       {"rules", QJsonArray{QJsonObject{{"id", 3}, {"order", 0}},
                                            QJsonObject{{"id", 4}, {"order", 4}}}}});
        server.Answer("rules", "add", {{"success", true}, {"rule", 70}});
        server.Answer("rules", "apply", {{"success", true}});
        // New items get ids from 100 on; a value "10.0.0.99" is refused.
        server.OnRequest([this](const FakeServer::request_t& request) -> std::optional<FakeServer::reply_t> {
            // Only refbooks/add is scripted. Every other call is left to the answers set above.
            if (request.page != "refbooks" || request.action != "add") return std::nullopt;
            if (request.data.value("value") == "10.0.0.99")
                return FakeServer::Reply({{"success", false}, {"error", "Input data not correct."}});
            // The ids handed out are 100, 101 and so on, in the order of registration. Each case
            // resets nextId_ so its expected ids are fixed.
            return FakeServer::Reply({{"success", true}, {"id", nextId_++}});
        });
    }

    // The books the server lists: the reserved ones, then `more`.
    void ListBooks(const QJsonArray& more) {
        // Books 0 and 1 are always listed first. Book 0 stands for this computer in the rules.
        QJsonArray refs{QJsonObject{{"id", 0}, {"name", "Мой компьютер"}},
                        QJsonObject{{"id", 1}, {"name", "Другие компьютеры"}}};
        for (const QJsonValue& book : more) refs.append(book);
        server.Answer("refbooks", "list", {{"success", true}, {"refs", refs}});
    }

    // The ids removed, in order.
    std::vector<int> Removed() {
        std::vector<int> ids;
        // Removed and Registered both read the whole request log, so they cover every call since
        // the last ClearRequests.
        for (const FakeServer::request_t& request : server.Requests()) {
            if (request.action == "del" && request.page == "refbooks")
                ids.push_back(request.data.value("id").toInt());
        }
        return ids;
    }

    // The values registered, in order.
    std::vector<QString> Registered() {
        std::vector<QString> values;
        for (const FakeServer::request_t& request : server.Requests()) {
            if (request.action == "add" && request.page == "refbooks")
                values.push_back(request.data.value("value").toString());
        }
        return values;
    }

    // The rule sent, its items by what names them: their id and item type.
    QJsonObject Rule() {
        // Only the first rules/add counts. Each list is cut down to the id and type of its items,
        // so the result can be compared with Refs. An empty object means no rule was sent.
        for (const FakeServer::request_t& request : server.Requests()) {
            if (request.page != "rules" || request.action != "add") continue;
            QJsonObject rule = request.data;
            for (const char* list : {"src", "dst", "protocol", "timetable"}) {
                QJsonArray named;
                for (const QJsonValue& item : rule.value(list).toArray())
                    named.append(QJsonObject{{"id", item["id"]}, {"type", item["type"]}});
                rule.insert(list, named);
            }
            return rule;
        }
        return QJsonObject();
    }

    std::atomic<int> nextId_{100};
};

TEST_F(FilterCreatorTest, EachInputMakesItsItemsAndOneRuleOrNothingAtAll) {
    struct case_t {
        const char* name;
        QString input;
        bool app;
        Calls calls;
        std::vector<QString> registered;
        // The rule's lists; unset when no rule is made.
        std::optional<QJsonObject> lists;
    };
    // The three additions are the source address, the destination address and the protocol item,
    // in that order. They get ids 100, 101 and 102.
    const Calls kOneConnection = {"refbooks/list", "refbooks/add", "refbooks/add", "refbooks/add",
                                  "rules/list",    "rules/add",    "rules/apply"};
    const std::vector<case_t> cases = {
        {"one TCP connection",
         Input({Connection("TCP", "192.168.1.5:800", "10.0.0.7:443")}),
         false,
         kOneConnection,
         {"192.168.1.5", "10.0.0.7", "TCP.800:443"},
         QJsonObject{{"src", Refs({100}, 0).value("refs")},
                     {"dst", Refs({101}, 0).value("refs")},
                     {"protocol", Refs({102}, 1).value("refs")}}},
        {"a listening socket: this computer on both sides",
         Input({Connection("TCP", "0.0.0.0:22", "0.0.0.0:*")}),
         true,
         {"refbooks/list", "refbooks/add", "rules/list", "rules/add", "rules/apply"},
         {"TCP.22:any"},
         QJsonObject{{"src", Refs({0}, 0).value("refs")},
                     {"dst", Refs({0}, 0).value("refs")},
                     {"protocol", Refs({100}, 1).value("refs")}}},
        {"addresses that only contain a wildcard's text are addresses",
         Input({Connection("UDP", "10.0.0.0:53", "127.0.0.10:5353")}),
         false,
         kOneConnection,
         {"10.0.0.0", "127.0.0.10", "UDP.53:5353"},
         QJsonObject{{"src", Refs({100}, 0).value("refs")},
                     {"dst", Refs({101}, 0).value("refs")},
                     {"protocol", Refs({102}, 1).value("refs")}}},
        {"ICMPv6 between two IPv6 addresses",
         Input({Connection("ICMPv6", "fd99::2", "fd99::1")}),
         false,
         kOneConnection,
         {"fd99::2", "fd99::1", "ICMP"},
         QJsonObject{{"src", Refs({100}, 0).value("refs")},
                     {"dst", Refs({101}, 0).value("refs")},
                     {"protocol", Refs({102}, 1).value("refs")}}},
        {"UDP with IPv6 addresses has no ports",
         Input({Connection("UDP", "fd99::2", "fd99::1/64")}),
         false,
         kOneConnection,
         {"fd99::2", "fd99::1/64", "UDP.any:any"},
         QJsonObject{{"src", Refs({100}, 0).value("refs")},
                     {"dst", Refs({101}, 0).value("refs")},
                     {"protocol", Refs({102}, 1).value("refs")}}},
        // An empty list means any: the rule would block everything.
        {"no connection", Input({}), false, {}, {}, std::nullopt},
        // What was registered before goes again.
        {"a registration refused",
         Input({Connection("TCP", "192.168.1.5:800", "10.0.0.99:443")}),
         false,
         {"refbooks/list", "refbooks/add", "refbooks/add", "refbooks/del"},
         {"192.168.1.5", "10.0.0.99"},
         std::nullopt},
        {"an address that is none",
         Input({Connection("TCP", "10.0.0.7:80", "host:443")}),
         false,
         {},
         {},
         std::nullopt},
        {"a port that is none",
         Input({Connection("TCP", "10.0.0.7:80", "10.0.0.8:http")}),
         false,
         {},
         {},
         std::nullopt},
        {"an unknown protocol",
         Input({Connection("GRE", "10.0.0.7", "10.0.0.8")}),
         false,
         {},
         {},
         std::nullopt},
        {"a second connection unreadable",
         Input({Connection("TCP", "10.0.0.7:80", "10.0.0.8:81"),
                Connection("TCP", "10.0.0.7:80:1", "10.0.0.8")}),
         false,
         {},
         {},
         std::nullopt},
        {"a mode that is none",
         Input({Connection("TCP", "10.0.0.7:80", "10.0.0.8:81")}, true, 5),
         false,
         {},
         {},
         std::nullopt},
        {"not JSON", "{\"name\":", false, {}, {}, std::nullopt},
        {"no name of its own for an application",
         Input({Connection("TCP", "10.0.0.7:80", "10.0.0.8:81")}, true, 1, ""),
         true,
         {},
         {},
         std::nullopt},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        FilterCreator creator;
        server.ClearRequests();
        // Resets the ids so every case's expectations start at 100.
        nextId_ = 100;
        const QString error = Created(creator, c.input, c.app);
        EXPECT_EQ(server.Calls(), c.calls);
        EXPECT_EQ(Registered(), c.registered);
        // An empty error must go with a rule and a non-empty one with none, and lastError must
        // hold the same text.
        EXPECT_EQ(error.isEmpty(), c.lists.has_value()) << error.toStdString();
        EXPECT_EQ(creator.lastError(), error);
        if (!c.lists) continue;
        const QJsonObject rule = Rule();
        EXPECT_EQ(rule.value("src"), c.lists->value("src"));
        EXPECT_EQ(rule.value("dst"), c.lists->value("dst"));
        EXPECT_EQ(rule.value("protocol"), c.lists->value("protocol"));
        EXPECT_EQ(rule.value("timetable"), QJsonArray());
        // An application's rule gets the suffix "[:app]" on its name.
        EXPECT_EQ(rule.value("name"), c.app ? "Блокировка[:app]" : "Блокировка");
        EXPECT_EQ(rule.value("action"), "DROP");
        EXPECT_EQ(rule.value("fwtype"), 2);
        EXPECT_EQ(rule.value("fwmode"), 1);
        EXPECT_EQ(rule.value("order"), 5);
        EXPECT_EQ(rule.value("enabled"), true);
    }
}

TEST_F(FilterCreatorTest, ItemsAreVisibleBooksHoldingTheirValueAndAnAllowIsAnAccept) {
    FilterCreator creator;
    QSignalSpy changed(&creator, &FilterCreator::lastErrorChanged);
    EXPECT_EQ(Created(creator, Input({Connection("TCP", "10.0.0.7:51000", "10.0.0.1:22"),
                                      Connection("UDP", "10.0.0.7:53", "10.0.0.1:53")},
                                     false, 2)),
              QString());
    // A successful call leaves lastError empty, so lastErrorChanged does not fire.
    EXPECT_EQ(changed.count(), 0);
    // Each value once, and each item once in the rule's lists.
    EXPECT_EQ(Registered(), (std::vector<QString>{"10.0.0.7", "10.0.0.1", "TCP.51000:22", "UDP.53:53"}));
    EXPECT_EQ(Rule().value("src"), Refs({100}, 0).value("refs"));
    EXPECT_EQ(Rule().value("protocol"), Refs({102, 103}, 1).value("refs"));
    // Request 0 is the book list, and request 1 is the first registration: a visible item whose
    // single member has id -1 and is invisible.
    const QJsonObject item = server.Requests()[1].data;
    EXPECT_EQ(item.value("visible"), true);
    EXPECT_EQ(item.value("name"), "10.0.0.7");
    EXPECT_EQ(item.value("type"), 0);
    EXPECT_EQ(
        item.value("content"),
        (QJsonArray{QJsonObject{
            {"id", -1}, {"name", "10.0.0.7"}, {"value", "10.0.0.7"}, {"type", 0}, {"visible", false}}}));
    // blocked was false here, so the action is ACCEPT, and mode 2 is passed through unchanged.
    EXPECT_EQ(Rule().value("action"), "ACCEPT");
    EXPECT_EQ(Rule().value("fwmode"), 2);

    // A refusal of the rule itself: reported, nothing is applied, and the items this call registered go.
    server.Answer("rules", "add", {{"success", false}, {"error", "Input data error"}});
    server.ClearRequests();
    nextId_ = 200;
    EXPECT_EQ(Created(creator, Input({Connection("TCP", "10.0.0.7:1", "10.0.0.1:2")})), "Input data error");
    EXPECT_EQ(creator.lastError(), "Input data error");
    // The error goes from empty to "Input data error", so lastErrorChanged fires once.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(server.Calls(),
              (Calls{"refbooks/list", "refbooks/add", "refbooks/add", "refbooks/add", "rules/list",
                     "rules/add", "refbooks/del", "refbooks/del", "refbooks/del"}));
    // Nothing is applied, and the three items registered by this call, 200 to 202, are deleted in
    // the order they were made.
    EXPECT_EQ(Removed(), (std::vector<int>{200, 201, 202}));
}

// A value the books already hold as an item of its own is named again; a call never leaves copies behind.
TEST_F(FilterCreatorTest, AnItemTheBooksHoldIsNamedAgainAndAFailedCallLeavesNothingBehind) {
    QJsonObject twoValues = ItemBook(60, 0, "10.0.0.1");
    twoValues.insert("content",
                     QJsonArray{twoValues.value("content").toArray().at(0), ItemBook(62, 0, "10.0.0.2")});
    QJsonObject excluding = ItemBook(70, 0, "10.0.0.1");
    excluding.insert("exceptions", QJsonArray{ItemBook(72, 0, "10.0.0.3")});
    // Only the first two are the creator's items: the others hold more than their value, or are of another
    // kind.
    ListBooks({ItemBook(50, 0, "10.0.0.7"), ItemBook(55, 1, "TCP.51000:22"), twoValues, excluding,
               ItemBook(80, 1, "10.0.0.1")});
    FilterCreator creator;
    EXPECT_EQ(Created(creator, Input({Connection("TCP", "10.0.0.7:51000", "10.0.0.1:22")})), QString());
    EXPECT_EQ(Registered(), (std::vector<QString>{"10.0.0.1"}));
    EXPECT_EQ(Rule().value("src"), Refs({50}, 0).value("refs"));
    EXPECT_EQ(Rule().value("dst"), Refs({100}, 0).value("refs"));
    EXPECT_EQ(Rule().value("protocol"), Refs({55}, 1).value("refs"));

    // A step after the registrations fails: what this call registered goes, what it found stays.
    server.Answer("rules", "list", {{"success", false}, {"error", "Internal error."}});
    server.ClearRequests();
    nextId_ = 300;
    EXPECT_EQ(Created(creator, Input({Connection("UDP", "10.0.0.7:53", "10.0.0.9:53")})), "Internal error.");
    EXPECT_EQ(Registered(), (std::vector<QString>{"10.0.0.9", "UDP.53:53"}));
    EXPECT_EQ(Removed(), (std::vector<int>{300, 301}));
    EXPECT_EQ(server.Calls().back(), "refbooks/del");
}

// The screens ask for one filter per mode at once: each is made in turn and answered in the order asked.
TEST_F(FilterCreatorTest, FiltersAskedForAtOnceAreMadeInTurn) {
    FilterCreator creator;
    QSignalSpy done(&creator, &FilterCreator::createBlockedFilterDone);
    // The second request has mode 5, which is invalid. It fails on its own, and the first and
    // third still succeed.
    creator.createBlockedFilter(Input({Connection("TCP", "10.0.0.7:80", "10.0.0.1:2")}, true, 1));
    creator.createBlockedFilter(Input({Connection("TCP", "10.0.0.7:80", "10.0.0.1:2")}, true, 5));
    creator.createBlockedFilter(Input({Connection("TCP", "10.0.0.7:80", "10.0.0.1:2")}, true, 2));
    // busy stays true from the first request until the last answer has been given.
    EXPECT_TRUE(creator.busy());
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.count() == 3; }, 5000));
    EXPECT_FALSE(creator.busy());
    ASSERT_EQ(done.count(), 3);
    EXPECT_EQ(done.at(0).at(0).toString(), QString());
    EXPECT_EQ(done.at(1).at(0).toString(), "Неверные данные фильтра");
    EXPECT_EQ(done.at(2).at(0).toString(), QString());
    std::vector<int> modes;
    for (const FakeServer::request_t& request : server.Requests()) {
        if (request.page == "rules" && request.action == "add")
            modes.push_back(request.data.value("fwmode").toInt());
    }
    // Only modes 1 and 2 reached rules/add, in the order they were asked.
    EXPECT_EQ(modes, (std::vector<int>{1, 2}));
}

TEST_F(FilterCreatorTest, AWildcardNeedsTheReservedBookAndNoClientSendsNothing) {
    FilterCreator creator;
    server.Answer("refbooks", "list",
                  {{"success", true}, {"refs", QJsonArray{QJsonObject{{"id", 0}, {"name", "Сервер"}}}}});
    EXPECT_EQ(Created(creator, Input({Connection("TCP", "127.0.0.1:80", "10.0.0.1:2")})),
              "Адресный справочник 0 должен называться «Мой компьютер»: фильтр не создан");
    EXPECT_EQ(server.Calls(), (Calls{"refbooks/list"}));

    // Without a client instance, the creator fails with the not-connected text and sends nothing.
    ConsoleTestAccess::ForgetClient();
    server.ClearRequests();
    EXPECT_EQ(Created(creator, Input({Connection("TCP", "10.0.0.7:80", "10.0.0.1:2")})),
              "Not connected to server");
    EXPECT_EQ(server.Calls(), Calls{});
}

}  // namespace
