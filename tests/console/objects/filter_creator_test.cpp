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

namespace {

using Calls = std::vector<std::string>;

QJsonObject Connection(const QString& prt, const QString& src, const QString& dst) {
    return {{"prt", prt}, {"src", src}, {"dst", dst}};
}

QString Input(const QJsonArray& connections, bool blocked = true, int fwmode = 1,
              const QString& name = "Блокировка") {
    return QString::fromUtf8(
        QJsonDocument(
            QJsonObject{{"name", name}, {"conn", connections}, {"blocked", blocked}, {"fwmode", fwmode}})
            .toJson());
}

QJsonObject Refs(std::initializer_list<int> ids, int itemtype) {
    QJsonArray refs;
    for (const int id : ids) refs.append(QJsonObject{{"id", id}, {"type", itemtype}});
    return {{"refs", refs}};
}

class FilterCreatorTest : public ConsoleTest {
  protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        LogIn(1);
        server.Answer("refbooks", "list",
                      {{"success", true},
                       {"refs", QJsonArray{QJsonObject{{"id", 0}, {"name", "Мой компьютер"}},
                                           QJsonObject{{"id", 1}, {"name", "Другие компьютеры"}}}}});
        server.Answer("rules", "list",
                      {{"success", true},
                       {"rules", QJsonArray{QJsonObject{{"id", 3}, {"order", 0}},
                                            QJsonObject{{"id", 4}, {"order", 4}}}}});
        server.Answer("rules", "add", {{"success", true}, {"rule", 70}});
        server.Answer("rules", "apply", {{"success", true}});
        // New items get ids from 100 on; a value "10.0.0.99" is refused.
        server.OnRequest([this](const FakeServer::request_t& request) -> std::optional<FakeServer::reply_t> {
            if (request.page != "refbooks" || request.action != "add") return std::nullopt;
            if (request.data.value("value") == "10.0.0.99")
                return FakeServer::Reply({{"success", false}, {"error", "Input data not correct."}});
            return FakeServer::Reply({{"success", true}, {"id", nextId_++}});
        });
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

    QJsonObject Rule() {
        for (const FakeServer::request_t& request : server.Requests()) {
            if (request.page == "rules" && request.action == "add") return request.data;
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
    const Calls kOneConnection = {"refbooks/add", "refbooks/add", "refbooks/add",
                                  "rules/list",   "rules/add",    "rules/apply"};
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
        {"a registration refused",
         Input({Connection("TCP", "192.168.1.5:800", "10.0.0.99:443")}),
         false,
         {"refbooks/add", "refbooks/add"},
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
        nextId_ = 100;
        const QString error = creator.createBlockedFilter(c.input, c.app);
        EXPECT_EQ(server.Calls(), c.calls);
        EXPECT_EQ(Registered(), c.registered);
        EXPECT_EQ(error.isEmpty(), c.lists.has_value()) << error.toStdString();
        EXPECT_EQ(creator.lastError(), error);
        if (!c.lists) continue;
        const QJsonObject rule = Rule();
        EXPECT_EQ(rule.value("src"), c.lists->value("src"));
        EXPECT_EQ(rule.value("dst"), c.lists->value("dst"));
        EXPECT_EQ(rule.value("protocol"), c.lists->value("protocol"));
        EXPECT_EQ(rule.value("timetable"), QJsonArray());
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
    EXPECT_EQ(creator.createBlockedFilter(Input({Connection("TCP", "10.0.0.7:51000", "10.0.0.1:22"),
                                                 Connection("UDP", "10.0.0.7:53", "10.0.0.1:53")},
                                                false, 2)),
              QString());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(Registered(), (std::vector<QString>{"10.0.0.7", "10.0.0.1", "TCP.51000:22", "10.0.0.7",
                                                  "10.0.0.1", "UDP.53:53"}));
    const QJsonObject item = server.Requests()[0].data;
    EXPECT_EQ(item.value("visible"), true);
    EXPECT_EQ(item.value("name"), "10.0.0.7");
    EXPECT_EQ(item.value("type"), 0);
    EXPECT_EQ(
        item.value("content"),
        (QJsonArray{QJsonObject{
            {"id", -1}, {"name", "10.0.0.7"}, {"value", "10.0.0.7"}, {"type", 0}, {"visible", false}}}));
    EXPECT_EQ(Rule().value("action"), "ACCEPT");
    EXPECT_EQ(Rule().value("fwmode"), 2);

    // A refusal of the rule itself: reported, and nothing is applied.
    server.Answer("rules", "add", {{"success", false}, {"error", "Input data error"}});
    server.ClearRequests();
    EXPECT_EQ(creator.createBlockedFilter(Input({Connection("TCP", "10.0.0.7:1", "10.0.0.1:2")})),
              "Input data error");
    EXPECT_EQ(creator.lastError(), "Input data error");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(server.Calls().back(), "rules/add");
}

TEST_F(FilterCreatorTest, AWildcardNeedsTheReservedBookAndNoClientSendsNothing) {
    FilterCreator creator;
    server.Answer("refbooks", "list",
                  {{"success", true}, {"refs", QJsonArray{QJsonObject{{"id", 0}, {"name", "Сервер"}}}}});
    EXPECT_EQ(creator.createBlockedFilter(Input({Connection("TCP", "127.0.0.1:80", "10.0.0.1:2")})),
              "Адресный справочник 0 должен называться «Мой компьютер»: фильтр не создан");
    EXPECT_EQ(server.Calls(), (Calls{"refbooks/list"}));

    ConsoleTestAccess::ForgetClient();
    server.ClearRequests();
    EXPECT_EQ(creator.createBlockedFilter(Input({Connection("TCP", "10.0.0.7:80", "10.0.0.1:2")})),
              "Not connected to server");
    EXPECT_EQ(server.Calls(), Calls{});
}

}  // namespace
