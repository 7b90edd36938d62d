// Drives the console's models and objects as the screens do, and the screens themselves, for end-to-end
// tests with the real server: reads one command a line on standard input as a JSON array and prints one JSON
// object a line in return. A command that reaches an object is answered once the object is no longer `busy`
// (a model that loads without blocking the window); one still busy after kIdleWaitMs answers an error
// instead. A command that cannot be carried out answers {"error": text}.
//
//   ["login", user, pwd]              {"result": message}       (empty on success)
//   ["query", page, action, data]     {"answer": object}        a request of the server client itself
//   ["new", name, type]               {}                        one of the types below, kept under `name`
//   ["set", name, property, value]    {}
//   ["get", name, property]           {"value": value}
//   ["call", name, method, args...]   {"result": value, "warnings": [[title, text], ...]}
//                                     an invokable operation, arguments as JSON, and the warning boxes
//                                     that it showed
//   ["rows", name]                    {"rows": [{role: value}]}
//
// Types: UsersModel, ApplicationsModel, JournalModel, JournalAuditModel, RulesModel, BookRefAddressModel,
// BookRefProtocolModel, BookRefTimetableModel, FilterCreator.
//
// A screen document of the program's own resources, made with the module's real types in an offscreen window
// of its own, and its items (a QML function or signal is an operation that "call" reaches):
//   ["screen", name, url]             {}                        the document's root, kept under `name`
//   ["find", name, parent, objectName]  {}                      an item under `parent`, once it is there
//   ["hold", name, parent, property]  {}                        the object that a property of `parent` holds
//   ["click", name]                   {}                        a mouse click in the middle of the item

#include <QApplication>
#include <QElapsedTimer>
#include <QJSValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaMethod>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QVariant>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "applications_model.h"
#include "book_ref_address_model.h"
#include "book_ref_protocol_model.h"
#include "book_ref_timetable_model.h"
#include "filter_creator.h"
#include "journal_audit_model.h"
#include "journal_model.h"
#include "offscreen_leaks.h"
#include "qml_types.h"
#include "rules_model.h"
#include "users_model.h"
#include "wrap_tcp_client.h"

namespace {

// The server lists applications with a system tool that it gives up to 30 s.
constexpr int kIdleWaitMs = 60000;
// A list's rows become items once the window has laid them out.
constexpr int kFindWaitMs = 10000;

// The warning boxes shown since the last "call", as [title, text].
QJsonArray shownWarnings;

std::unique_ptr<QObject> Make(const QString& type) {
    static const std::map<QString, std::function<QObject*()>> makers = {
        {"UsersModel",
         [] {
             return new UsersModel(nullptr, [](const QString& title, const QString& text) {
                 shownWarnings.append(QJsonArray{title, text});
             });
         }},
        {"ApplicationsModel", [] { return new ApplicationsModel; }},
        {"JournalModel", [] { return new JournalModel; }},
        {"JournalAuditModel", [] { return new JournalAuditModel; }},
        {"RulesModel", [] { return new RulesModel; }},
        {"BookRefAddressModel", [] { return new BookRefAddressModel; }},
        {"BookRefProtocolModel", [] { return new BookRefProtocolModel; }},
        {"BookRefTimetableModel", [] { return new BookRefTimetableModel; }},
        {"FilterCreator", [] { return new FilterCreator; }},
    };
    const auto maker = makers.find(type);
    return std::unique_ptr<QObject>(maker == makers.end() ? nullptr : maker->second());
}

// `answer()` once `object` is no longer busy (an object without `busy` never is).
QJsonObject WhenIdle(const QObject& object, const std::function<QJsonObject()>& answer) {
    QElapsedTimer waited;
    waited.start();
    while (object.property("busy").toBool()) {
        if (waited.elapsed() > kIdleWaitMs)
            return {{"error", QStringLiteral("still busy after %1 ms").arg(kIdleWaitMs)}};
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return answer();
}

// A JSON argument as the parameter type of the operation wants it.
QVariant Argument(const QJsonValue& value, int type) {
    if (type == qMetaTypeId<QList<qint32>>()) {
        QList<qint32> list;
        for (const QJsonValue& item : value.toArray()) list.append(item.toInt());
        return QVariant::fromValue(list);
    }
    // A QML function takes its arguments as they are.
    if (type == QMetaType::QVariant) return QVariant::fromValue(value.toVariant());
    // JSON texts may be given as the JSON itself.
    if (type == QMetaType::QString && (value.isObject() || value.isArray())) {
        const QJsonDocument document =
            value.isObject() ? QJsonDocument(value.toObject()) : QJsonDocument(value.toArray());
        return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
    }
    QVariant argument = value.toVariant();
    argument.convert(type);
    return argument;
}

// Calls the invokable `name` with `args` converted to its parameter types, as QML would.
QJsonObject Call(QObject& object, const QString& name, const QJsonArray& args) {
    const QMetaObject* meta = object.metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.name() != name.toUtf8() || method.parameterCount() != args.size()) continue;
        QVariant arguments[10];
        QGenericArgument generic[10];
        for (int p = 0; p < method.parameterCount(); ++p) {
            arguments[p] = Argument(args.at(p), method.parameterType(p));
            generic[p] =
                QGenericArgument(method.parameterTypes().at(p).constData(), arguments[p].constData());
        }
        QVariant result;
        QGenericReturnArgument returned;
        if (method.returnType() != QMetaType::Void) {
            result = QVariant(method.returnType(), nullptr);
            returned = QGenericReturnArgument(method.typeName(), result.data());
        }
        const bool invoked =
            method.invoke(&object, Qt::DirectConnection, returned, generic[0], generic[1], generic[2],
                          generic[3], generic[4], generic[5], generic[6], generic[7], generic[8], generic[9]);
        if (!invoked) return {{"error", "not invoked: " + name}};
        if (method.returnType() == QMetaType::QVariant) result = result.value<QVariant>();
        if (result.userType() == qMetaTypeId<QJSValue>()) result = result.value<QJSValue>().toVariant();
        return {{"result", QJsonValue::fromVariant(result)}};
    }
    return {{"error", "no such operation: " + name}};
}

QJsonArray Rows(const QAbstractItemModel& model) {
    QJsonArray rows;
    const QHash<int, QByteArray> roles = model.roleNames();
    for (int row = 0; row < model.rowCount(); ++row) {
        QJsonObject values;
        for (auto role = roles.begin(); role != roles.end(); ++role)
            values.insert(QString::fromUtf8(role.value()),
                          QJsonValue::fromVariant(model.index(row, 0).data(role.key())));
        rows.append(values);
    }
    return rows;
}

// An item called `objectName` under `parent`, among its children and its visual children.
QObject* FindNamed(const QObject& parent, const QString& objectName) {
    std::vector<QObject*> children(parent.children().begin(), parent.children().end());
    if (const auto* item = qobject_cast<const QQuickItem*>(&parent))
        for (QQuickItem* child : item->childItems()) children.push_back(child);
    for (QObject* child : children) {
        if (child->objectName() == objectName) return child;
        if (QObject* found = FindNamed(*child, objectName)) return found;
    }
    return nullptr;
}

QJsonObject Click(QObject& object) {
    QPointer<QQuickItem> item = qobject_cast<QQuickItem*>(&object);
    if (!item || !item->window()) return {{"error", QStringLiteral("not an item in a window")}};
    if (!QTest::qWaitForWindowExposed(item->window())) return {{"error", QStringLiteral("window not shown")}};
    // A list makes its rows anew on a reload: a row found before may be gone by now.
    if (!item) return {{"error", QStringLiteral("the item is gone")}};
    const QPointF middle = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(item->window(), Qt::LeftButton, Qt::NoModifier, middle.toPoint());
    return {};
}

// What the commands reach by name: the objects made here, owned, and the items of their screens, while
// they live.
struct objects_t {
    QQmlEngine* engine;
    std::map<QString, std::unique_ptr<QObject>> owned;
    std::map<QString, QPointer<QObject>> named;

    void Own(const QString& name, std::unique_ptr<QObject> object) {
        named[name] = object.get();
        owned[name] = std::move(object);
    }
};

QJsonObject MakeScreen(objects_t& objects, const QString& name, const QString& url) {
    auto view = std::make_unique<QQuickView>(objects.engine, nullptr);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(1280, 800);
    view->setSource(QUrl(url));
    if (view->status() != QQuickView::Ready) {
        QString errors;
        for (const QQmlError& error : view->errors()) errors += error.toString() + '\n';
        return {{"error", "screen not made: " + errors}};
    }
    view->show();
    QObject* root = view->rootObject();
    objects.Own(name + ".view", std::move(view));
    objects.named[name] = root;
    return {};
}

QJsonObject Run(WrapTcpClient& client, objects_t& objects, const QJsonArray& command) {
    const QString verb = command.at(0).toString();
    if (verb == "login")
        return {{"result", client.Login(command.at(1).toString(), command.at(2).toString())}};
    if (verb == "query") {
        QString error;
        return {{"answer", client.ExecuteQuery(command.at(1).toString(), command.at(2).toString(),
                                               command.at(3).toObject(), error)}};
    }
    const QString name = command.at(1).toString();
    if (verb == "new") {
        std::unique_ptr<QObject> made = Make(command.at(2).toString());
        if (!made) return {{"error", "no such type: " + command.at(2).toString()}};
        QObject& object = *made;
        objects.Own(name, std::move(made));
        return WhenIdle(object, [] { return QJsonObject(); });
    }
    if (verb == "screen") return MakeScreen(objects, name, command.at(2).toString());
    const QString parentName = verb == "find" || verb == "hold" ? command.at(2).toString() : name;
    const auto found = objects.named.find(parentName);
    if (found == objects.named.end() || !found->second) return {{"error", "no such object: " + parentName}};
    QObject& object = *found->second;
    if (verb == "find") {
        const QString objectName = command.at(3).toString();
        QElapsedTimer waited;
        waited.start();
        QObject* item = nullptr;
        // The rows that a list has let go of are deleted first: they are no longer what the screen shows.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        while (!(item = FindNamed(object, objectName)) && waited.elapsed() < kFindWaitMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (!item) return {{"error", "no item " + objectName}};
        objects.named[name] = item;
        return {};
    }
    if (verb == "hold") {
        auto* held = object.property(command.at(3).toString().toUtf8().constData()).value<QObject*>();
        if (!held) return {{"error", "no object in " + command.at(3).toString()}};
        objects.named[name] = held;
        return {};
    }
    if (verb == "click") return Click(object);
    const QByteArray property = command.at(2).toString().toUtf8();
    if (verb == "set") {
        object.setProperty(property.constData(), command.at(3).toVariant());
        return WhenIdle(object, [] { return QJsonObject(); });
    }
    if (verb == "get") {
        return WhenIdle(object, [&] {
            return QJsonObject{{"value", QJsonValue::fromVariant(object.property(property.constData()))}};
        });
    }
    if (verb == "call") {
        shownWarnings = QJsonArray();
        QJsonObject called = Call(object, command.at(2).toString(),
                                  QJsonArray::fromVariantList(command.toVariantList().mid(3)));
        return WhenIdle(object, [&] {
            called.insert("warnings", shownWarnings);
            return called;
        });
    }
    if (verb == "rows") {
        const auto* model = qobject_cast<const QAbstractItemModel*>(&object);
        if (!model) return {{"error", "not a model: " + name}};
        return WhenIdle(object, [model] { return QJsonObject{{"rows", Rows(*model)}}; });
    }
    return {{"error", "unknown command: " + verb}};
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    // As the console: the screens take file dialogs and message boxes from the widgets.
    QApplication application(argc, argv);
    qml_types::RegisterQmlTypes();
    QQmlEngine engine;
    const std::shared_ptr<WrapTcpClient> client = WrapTcpClient::GetInstance("127.0.0.1", 65000);
    objects_t objects{&engine, {}, {}};
    std::string line;
    while (std::getline(std::cin, line)) {
        const QJsonArray command = QJsonDocument::fromJson(QByteArray::fromStdString(line)).array();
        const QJsonObject result = Run(*client, objects, command);
        std::cout << QJsonDocument(result).toJson(QJsonDocument::Compact).toStdString() << std::endl;
    }
    objects.named.clear();
    objects.owned.clear();
    return 0;
}
