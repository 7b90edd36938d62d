/*
 * Checks that each double registered under "ScreenDoubles" can stand in for the real QML type of
 * the same name. The two registries must list the same type names, and each pair must expose the
 * same public methods, properties and model roles. Interface flattens an object's meta-object into
 * sorted text lines, and Missing takes their sorted difference in each direction. SetUpTestSuite
 * registers both sets of types once before any test. The second test also requires that building
 * the real objects sent nothing to the server.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "console_test.h"
#include "double_types.h"
#include "qml_types.h"

namespace {

// The module URI passed to RegisterDoubles, which Make later imports at version 1.0.
constexpr const char* kDoublesModule = "ScreenDoubles";

// What a screen can reach of an object: its public methods, slots and signals with their types, its
// properties with their access and notify signal, and a model's roles.
std::vector<std::string> Interface(const QObject& object) {
    const QMetaObject* meta = object.metaObject();
    std::vector<std::string> members;
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.access() != QMetaMethod::Public) continue;
        // Indexed by QMetaMethod::methodType(), whose values run Method, Signal, Slot, Constructor
        // in that order.
        static const char* const kinds[] = {"method", "signal", "slot", "constructor"};
        // The return type name is part of the line, so a double whose method returns another type
        // counts as different even with the same signature.
        members.push_back(std::string(kinds[method.methodType()]) + " " + method.typeName() + " " +
                          method.methodSignature().toStdString());
    }
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        std::string text = std::string("property ") + property.typeName() + " " + property.name();
        if (property.isWritable()) text += " WRITE";
        if (property.hasNotifySignal())
            text += " NOTIFY " + property.notifySignal().methodSignature().toStdString();
        members.push_back(text);
    }
    if (const auto* model = qobject_cast<const QAbstractItemModel*>(&object)) {
        const QHash<int, QByteArray> roles = model->roleNames();
        for (auto role = roles.begin(); role != roles.end(); ++role)
            members.push_back("role " + std::to_string(role.key()) + " " + role.value().toStdString());
    }
    // Sorting is required: Missing uses std::set_difference, which assumes both ranges are sorted.
    std::sort(members.begin(), members.end());
    return members;
}

// Returns the lines of `from` that are absent from `in`; a line that appears twice in `from` but
// once in `in` is reported once.
std::vector<std::string> Missing(const std::vector<std::string>& from, const std::vector<std::string>& in) {
    std::vector<std::string> missing;
    std::set_difference(from.begin(), from.end(), in.begin(), in.end(), std::back_inserter(missing));
    return missing;
}

// Builds the object from an inline QML snippet such as "import ScreenDoubles 1.0\nUsersModel
// {}\n"; on failure the returned pointer is null and the component's errors are attached to the
// test failure.
std::unique_ptr<QObject> Make(QQmlEngine& engine, const char* module, const char* type) {
    QQmlComponent component(&engine);
    component.setData(QByteArray("import ") + module + " 1.0\n" + type + " {}\n", QUrl());
    std::unique_ptr<QObject> object(component.create());
    EXPECT_NE(object, nullptr) << module << " " << type << ": " << component.errorString().toStdString();
    return object;
}

// Made as the screens make them, before anybody has logged in: nothing is sent.
class DoubleInterfaceTest : public ConsoleTest {
  protected:
    // Registers the real types and the doubles, so both QML modules can be imported by every test
    // in the suite.
    static void SetUpTestSuite() {
        qml_types::RegisterQmlTypes();
        double_types::RegisterDoubles(kDoublesModule);
    }
};

TEST_F(DoubleInterfaceTest, EveryTypeOfTheModuleHasADoubleOfTheSameName) {
    std::set<std::string> real;
    std::set<std::string> doubles;
    // Compared as sets, so order and repeated names in either registry do not matter.
    for (const qml_types::type_t& type : qml_types::Types()) real.insert(type.name);
    for (const double_types::type_t& type : double_types::Types()) doubles.insert(type.name);
    EXPECT_EQ(real, doubles);
}

// A screen that calls what the real type lacks fails in the program, not in its tests: so the doubles
// offer exactly what the real types offer.
TEST_F(DoubleInterfaceTest, EachDoubleOffersTheScreensWhatItsRealTypeOffers) {
    ConsoleTestAccess::ForgetClient();
    QQmlEngine engine;
    for (const qml_types::type_t& type : qml_types::Types()) {
        SCOPED_TRACE(type.name);
        const std::unique_ptr<QObject> real = Make(engine, qml_types::kModule, type.name);
        const std::unique_ptr<QObject> stand = Make(engine, kDoublesModule, type.name);
        // Make has already recorded the failure; skipping avoids dereferencing a null object.
        if (!real || !stand) continue;
        const std::vector<std::string> realInterface = Interface(*real);
        const std::vector<std::string> doubleInterface = Interface(*stand);
        EXPECT_EQ(Missing(realInterface, doubleInterface), std::vector<std::string>{})
            << "missing in the double";
        EXPECT_EQ(Missing(doubleInterface, realInterface), std::vector<std::string>{})
            << "not in the real type";
    }
    // Every real object above was created without a client, so any request reaching the server
    // would show up here.
    EXPECT_EQ(server.Calls(), std::vector<std::string>{});
}

}  // namespace
