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
                         "UserInfo",
                         "SettingsInfo",
                         "CheckPasswordComplexity",
                         "SelfTestPage",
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

}  // namespace
