#include "qml_types.h"

#include <gtest/gtest.h>

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console_test.h"

namespace {

// The fake server stands by; a test that wants no server client forgets it.
class QmlTypesTest : public ConsoleTest {
  protected:
    static void SetUpTestSuite() { qml_types::RegisterQmlTypes(); }

    // Makes every type of the module as a screen would, each in a component of its own.
    static void MakeEveryType() {
        QQmlEngine engine;
        for (const qml_types::type_t& type : qml_types::Types()) {
            SCOPED_TRACE(type.name);
            QQmlComponent component(&engine);
            component.setData("import com.re.revivar 1.0\n" + QByteArray(type.name) + " {}\n", QUrl());
            const std::unique_ptr<QObject> object(component.create());
            ASSERT_NE(object, nullptr) << component.errorString().toStdString();
            EXPECT_STREQ(object->metaObject()->className(), type.name);
        }
    }
};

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

TEST_F(QmlTypesTest, EveryTypeIsMadeByAScreenBeforeTheFirstLogin) {
    ConsoleTestAccess::ForgetClient();
    MakeEveryType();
    EXPECT_EQ(server.Calls(), std::vector<std::string>{});
}

TEST_F(QmlTypesTest, EveryTypeIsMadeByAScreenWithALoggedInClient) {
    LogIn(1);
    MakeEveryType();
    EXPECT_TRUE(client->IsLoggedIn()) << "refusals of the fake server did not end the session";
}

TEST_F(QmlTypesTest, TheFirstScreenLoadsFromTheResources) {
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/main.qml")));
    ASSERT_EQ(engine.rootObjects().size(), 1);
    EXPECT_EQ(engine.rootObjects().first()->property("title").toString(), "Norvel Wardline");
}

TEST_F(QmlTypesTest, TheFirstScreenLogsInAndShowsWhoIsLoggedIn) {
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/main.qml")));
    ASSERT_EQ(engine.rootObjects().size(), 1);
    QObject* window = engine.rootObjects().first();
    const auto item = [window](const char* name) {
        QObject* found = window->findChild<QObject*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    };
    EXPECT_EQ(item("main.user")->property("text").toString(), "Неизвестный пользователь");

    server.Answer("login", "", {{"success", false}, {"error", "Проверьте входные данные"}});
    item("login.user")->setProperty("text", "admin");
    item("login.password")->setProperty("text", "wrong");
    ASSERT_TRUE(QMetaObject::invokeMethod(window, "logIn"));
    EXPECT_EQ(item("login.error")->property("text").toString(), "Проверьте входные данные");

    server.OnRequest([](const FakeServer::request_t& request) -> std::optional<FakeServer::reply_t> {
        if (request.page != "login") return std::nullopt;
        return FakeServer::Reply({{"success", true}, {"sessionId", FakeServer::kSessionId}});
    });
    server.SetUser(1, "admin", "Администратор Иванов", 1);
    item("login.password")->setProperty("text", "pw-admin");
    ASSERT_TRUE(QMetaObject::invokeMethod(window, "logIn"));
    EXPECT_EQ(item("login.error")->property("text").toString(), "");
    EXPECT_EQ(item("login.password")->property("text").toString(), "")
        << "the password is not kept on screen";
    EXPECT_EQ(item("main.user")->property("text").toString(), "Администратор Иванов (Администратор)");
    EXPECT_EQ(server.Requests().back().page, "userinfo");
}

}  // namespace
