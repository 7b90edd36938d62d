/*
 * Tests the registration of the console's QML types and the real screens loaded from the
 * resources. A suite-wide setup registers the types, and each type is then created from QML text
 * with and without a logged-in client. The screen tests load main.qml and drive the login through
 * object names. The fake server answers the login and the network mode, and the test checks what
 * the simple console then shows.
 */
#include "qml_types.h"

#include <gtest/gtest.h>

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console_test.h"

namespace {

// The fake server stands by; a test that wants no server client forgets it.
class QmlTypesTest : public ConsoleTest {
  protected:
    // Registration is done once for the whole suite, before any test creates a component.
    static void SetUpTestSuite() { qml_types::RegisterQmlTypes(); }

    // Makes every type of the module as a screen would, each in a component of its own.
    static void MakeEveryType() {
        // The engine outlives each object: the unique_ptr deletes the object at the end of its
        // iteration.
        QQmlEngine engine;
        for (const qml_types::type_t& type : qml_types::Types()) {
            SCOPED_TRACE(type.name);
            QQmlComponent component(&engine);
            // The class name must equal the QML name, so each type is registered under its C++
            // class name.
            component.setData("import com.re.revivar 1.0\n" + QByteArray(type.name) + " {}\n", QUrl());
            const std::unique_ptr<QObject> object(component.create());
            ASSERT_NE(object, nullptr) << component.errorString().toStdString();
            EXPECT_STREQ(object->metaObject()->className(), type.name);
        }
    }
};

// The registration list, in its exact order.
TEST_F(QmlTypesTest, TheModuleCarriesItsTypesInOrder) {
    std::vector<std::string> names;
    for (const qml_types::type_t& type : qml_types::Types()) names.push_back(type.name);
    EXPECT_EQ(names, (std::vector<std::string>{
                         "LoginVerifyObject",
                         "JournalModel",
                         "RulesModel",
                         "UsersModel",
                         "UserInfo",
                         "SettingsInfo",
                         "JournalAuditModel",
                         "CheckPasswordComplexity",
                         "ProtocolsModel",
                         "BookRefAddressModel",
                         "BookRefProtocolModel",
                         "BookRefTimetableModel",
                         "SelfTestPage",
                         "ApplicationsModel",
                         "FilterCreator",
                         "InterfaceUpdater",
                     }));
}

// Without a client, creating the objects sends no request at all.
TEST_F(QmlTypesTest, EveryTypeIsMadeByAScreenBeforeTheFirstLogin) {
    ConsoleTestAccess::ForgetClient();
    MakeEveryType();
    EXPECT_EQ(server.Calls(), std::vector<std::string>{});
}

// With a client, the constructors may send their reads, such as SettingsInfo's two. The fake
// server refuses those it has no answer for.
TEST_F(QmlTypesTest, EveryTypeIsMadeByAScreenWithALoggedInClient) {
    LogIn(1);
    MakeEveryType();
    EXPECT_TRUE(client->IsLoggedIn()) << "refusals of the fake server did not end the session";
}

// The resources hold main.qml, and it makes exactly one root object.
TEST_F(QmlTypesTest, TheFirstScreenLoadsFromTheResources) {
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/main.qml")));
    ASSERT_EQ(engine.rootObjects().size(), 1);
    EXPECT_EQ(engine.rootObjects().first()->property("title").toString(), "Norvel Wardline");
}

// The real screens with the real types: a refused and then an accepted login lead to the simple
// console, which shows who is logged in and the mode that the server reports.
TEST_F(QmlTypesTest, TheFirstScreenLogsInAndOpensTheSimpleConsole) {
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/main.qml")));
    ASSERT_EQ(engine.rootObjects().size(), 1);
    QObject* window = engine.rootObjects().first();
    // A missing name is recorded as a failure, and null is returned for the caller to check.
    const auto item = [window](const char* name) {
        QObject* found = window->findChild<QObject*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    };
    QObject* login = item("login");
    ASSERT_NE(login, nullptr);

    // The first login is refused. The status text shows the server's error text unchanged.
    server.Answer("login", "", {{"success", false}, {"error", "Проверьте входные данные"}});
    item("login.user")->setProperty("text", "admin");
    item("login.password")->setProperty("text", "wrong");
    // invokeMethod returns false if the screen has no logIn taking one QVariant.
    ASSERT_TRUE(QMetaObject::invokeMethod(login, "logIn", Q_ARG(QVariant, true)));
    EXPECT_EQ(item("login.statusText")->property("text").toString(), "Проверьте входные данные");

    // The login succeeds with the fake session, and the mode read answers 2. Everything else is
    // left to the server's defaults.
    server.OnRequest([](const FakeServer::request_t& request) -> std::optional<FakeServer::reply_t> {
        if (request.page == "login")
            return FakeServer::Reply({{"success", true}, {"sessionId", FakeServer::kSessionId}});
        if (request.page == "settings" && request.action == "get_net_mode")
            return FakeServer::Reply({{"success", true}, {"net_mode", 2}});
        return std::nullopt;
    });
    server.SetUser(1, "admin", "Администратор Иванов", 1);
    item("login.password")->setProperty("text", "pw-admin");
    ASSERT_TRUE(QMetaObject::invokeMethod(login, "logIn", Q_ARG(QVariant, true)));
    EXPECT_EQ(item("login.statusText")->property("text").toString(), "Login success!");

    // The simple console takes the login screen's place once the login's handlers have returned.
    QObject* loader = item("main.loader");
    // The loader switches screens after the login handlers return, so the test polls instead of
    // checking at once.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const auto* screen = loader->property("item").value<QObject*>();
        return screen && screen->objectName() == "simple";
    }));
    EXPECT_EQ(item("topBar.user")->property("text").toString(), "Администратор Иванов (Администратор)");
    // Repeated items are found through the items, not their QObject parents.
    const auto tile = [&loader](int mode) -> QObject* {
        std::vector<QQuickItem*> items{loader->property("item").value<QQuickItem*>()};
        while (!items.empty()) {
            QQuickItem* candidate = items.back();
            items.pop_back();
            if (candidate->objectName() == QStringLiteral("modeTiles.mode%1").arg(mode)) return candidate;
            for (QQuickItem* child : candidate->childItems()) items.push_back(child);
        }
        return nullptr;
    };
    // The mode comes from an asynchronous read, so tile 2 becomes active later. Tile 1 stays
    // inactive.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tile(2) && tile(2)->property("isActive").toBool(); }));
    EXPECT_FALSE(tile(1)->property("isActive").toBool());
    // Only reads were sent while the console opened.
    for (const FakeServer::request_t& request : server.Requests())
        EXPECT_NE(request.action, "set_net_mode") << "opening the console changes no mode";
}

}  // namespace
