// Drives the console's models and objects as the screens do, for end-to-end tests with the real server:
// reads one command a line on standard input as a JSON array and prints one JSON object a line in return.
// A command that reaches an object is answered once the object is no longer `busy` (nothing of the console
// waits for the server); one still busy after kIdleWaitMs answers an error instead. A command that cannot
// be carried out answers {"error": text}.
//
//   ["login", user, pwd]              {"result": message}       (empty on success)
//   ["query", page, action, data]     {"answer": object}        a request of the server client itself
//   ["new", name, type]               {}                        one of the types below, kept under `name`
//   ["set", name, property, value]    {}
//   ["get", name, property]           {"value": value}
//   ["call", name, method, args...]   {"result": value}
//                                     an invokable operation, arguments as JSON; the result of one that
//                                     answers through its signal METHODDone is that signal's argument (an
//                                     array of them when there are several)
//   ["rows", name]                    {"rows": [{role: value}]}
//
// Types: UsersModel, ApplicationsModel, JournalModel, JournalAuditModel, RulesModel, BookRefAddressModel,
// BookRefProtocolModel, BookRefTimetableModel, FilterCreator.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QVariant>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include "applications_model.h"
#include "book_ref_address_model.h"
#include "book_ref_protocol_model.h"
#include "book_ref_timetable_model.h"
#include "filter_creator.h"
#include "journal_audit_model.h"
#include "journal_model.h"
#include "rules_model.h"
#include "users_model.h"
#include "wrap_tcp_client.h"

namespace {

// The server lists applications with a system tool that it gives up to 30 s.
constexpr int kIdleWaitMs = 60000;

std::unique_ptr<QObject> Make(const QString& type) {
    static const std::map<QString, std::function<QObject*()>> makers = {
        {"UsersModel", [] { return new UsersModel; }},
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

// The signal METHODDone of `object`, when it has one.
std::unique_ptr<QSignalSpy> DoneSpy(QObject& object, const QString& name) {
    const QMetaObject* meta = object.metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Signal && method.name() == (name + "Done").toUtf8())
            return std::make_unique<QSignalSpy>(&object, QByteArray("2") + method.methodSignature());
    }
    return nullptr;
}

QJsonValue Arguments(const QList<QVariant>& arguments) {
    if (arguments.size() == 1) return QJsonValue::fromVariant(arguments.at(0));
    QJsonArray values;
    for (const QVariant& argument : arguments) values.append(QJsonValue::fromVariant(argument));
    return values;
}

// Calls the invokable `name` with `args` converted to its parameter types, as QML would.
QJsonObject Call(QObject& object, const QString& name, const QJsonArray& args) {
    const std::unique_ptr<QSignalSpy> done = DoneSpy(object, name);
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
        if (done) {
            if (done->isEmpty() && !done->wait(kIdleWaitMs))
                return {{"error", QStringLiteral("no %1Done after %2 ms").arg(name).arg(kIdleWaitMs)}};
            return {{"result", Arguments(done->takeFirst())}};
        }
        if (method.returnType() == QMetaType::QVariant) result = result.value<QVariant>();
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

QJsonObject Run(WrapTcpClient& client, std::map<QString, std::unique_ptr<QObject>>& objects,
                const QJsonArray& command) {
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
        std::unique_ptr<QObject>& made = objects[name];
        made = Make(command.at(2).toString());
        if (!made) return {{"error", "no such type: " + command.at(2).toString()}};
        return WhenIdle(*made, [] { return QJsonObject(); });
    }
    const auto found = objects.find(name);
    if (found == objects.end() || !found->second) return {{"error", "no such object: " + name}};
    QObject& object = *found->second;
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
        const QJsonObject called = Call(object, command.at(2).toString(),
                                        QJsonArray::fromVariantList(command.toVariantList().mid(3)));
        return WhenIdle(object, [&] { return called; });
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
    QCoreApplication application(argc, argv);
    const std::shared_ptr<WrapTcpClient> client = WrapTcpClient::GetInstance("127.0.0.1", 65000);
    std::map<QString, std::unique_ptr<QObject>> objects;
    std::string line;
    while (std::getline(std::cin, line)) {
        const QJsonArray command = QJsonDocument::fromJson(QByteArray::fromStdString(line)).array();
        const QJsonObject result = Run(*client, objects, command);
        std::cout << QJsonDocument(result).toJson(QJsonDocument::Compact).toStdString() << std::endl;
    }
    objects.clear();
    return 0;
}
