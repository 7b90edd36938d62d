#include "qml_types.h"

#include <gtest/gtest.h>

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <memory>
#include <string>
#include <vector>

namespace {

class QmlTypesTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { qml_types::RegisterQmlTypes(); }
};

TEST_F(QmlTypesTest, TheModuleCarriesItsTypesInOrder) {
    std::vector<std::string> names;
    for (const qml_types::type_t& type : qml_types::Types()) names.push_back(type.name);
    EXPECT_EQ(names, (std::vector<std::string>{
                         "RulesModel",
                         "ProtocolsModel",
                         "BookRefAddressModel",
                         "BookRefProtocolModel",
                         "BookRefTimetableModel",
                         "FilterCreator",
                         "InterfaceUpdater",
                     }));
}

TEST_F(QmlTypesTest, EveryTypeIsMadeByAScreen) {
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

TEST_F(QmlTypesTest, TheFirstScreenLoadsFromTheResources) {
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/main.qml")));
    ASSERT_EQ(engine.rootObjects().size(), 1);
    EXPECT_EQ(engine.rootObjects().first()->property("title").toString(), "Norvel Wardline");
}

}  // namespace
