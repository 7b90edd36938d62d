// Speaks for the console's models, for end-to-end tests with the real server: reads one command a line on
// standard input as a JSON array and prints one JSON object a line in return. A model is named by its
// type; every command that reaches a model waits until the model has loaded, then shows its rows (one
// object per row, by role name) and the warnings it showed since the last command.
//
//   ["login", user, pwd]                  {"result": message}        (empty on success)
//   ["make", type]                        {"rows", "warnings"}      a new model of that type
//   ["call", type, method, args...]       {"result", "rows", "warnings"}
//                                         the model's invokable of that name, as a screen calls it

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaMethod>
#include <QVariant>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "applications_model.h"
#include "journal_audit_model.h"
#include "journal_model.h"
#include "users_model.h"
#include "wrap_tcp_client.h"

namespace {

// The server lists applications with a system tool that it gives up to 30 s.
constexpr int kLoadWaitMs = 60000;

QJsonArray warnings;

std::unique_ptr<QAbstractItemModel> Make(const QString& type) {
    if (type == "UsersModel") {
        return std::make_unique<UsersModel>(nullptr, [](const QString& title, const QString& text) {
            warnings.append(QJsonArray{title, text});
        });
    }
    if (type == "ApplicationsModel") return std::make_unique<ApplicationsModel>();
    if (type == "JournalModel") return std::make_unique<JournalModel>();
    if (type == "JournalAuditModel") return std::make_unique<JournalAuditModel>();
    return nullptr;
}

// Until the model's load is done (a model without `busy` loads while it is called).
bool WaitLoaded(const QObject& model) {
    QElapsedTimer waited;
    waited.start();
    while (model.property("busy").toBool()) {
        if (waited.elapsed() > kLoadWaitMs) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

QJsonObject Shown(const QAbstractItemModel& model) {
    const bool loaded = WaitLoaded(model);
    QJsonArray rows;
    const QHash<int, QByteArray> roles = model.roleNames();
    for (int row = 0; row < model.rowCount(); ++row) {
        QJsonObject values;
        for (auto role = roles.cbegin(); role != roles.cend(); ++role)
            values.insert(QString::fromUtf8(role.value()),
                          QJsonValue::fromVariant(model.data(model.index(row, 0), role.key())));
        rows.append(values);
    }
    QJsonObject shown{{"rows", rows}, {"warnings", warnings}, {"loaded", loaded}};
    warnings = QJsonArray();
    return shown;
}

// Calls the invokable `name` with `args` converted to its parameter types, as QML would.
QJsonValue Invoke(QObject& object, const QByteArray& name, const QJsonArray& args) {
    const QMetaObject* meta = object.metaObject();
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.name() != name || method.parameterCount() != args.size()) continue;
        std::vector<QVariant> values;
        for (int p = 0; p < args.size(); ++p) {
            QVariant value = args.at(p).toVariant();
            value.convert(method.parameterType(p));
            values.push_back(value);
        }
        QGenericArgument arguments[10];
        for (int p = 0; p < args.size(); ++p)
            arguments[p] =
                QGenericArgument(QMetaType::typeName(method.parameterType(p)), values[size_t(p)].constData());
        QVariant result;
        QGenericReturnArgument returned;
        if (method.returnType() != QMetaType::Void) {
            result = QVariant(method.returnType(), nullptr);
            returned = QGenericReturnArgument(method.typeName(), result.data());
        }
        if (!method.invoke(&object, Qt::DirectConnection, returned, arguments[0], arguments[1], arguments[2],
                           arguments[3], arguments[4], arguments[5], arguments[6], arguments[7], arguments[8],
                           arguments[9]))
            return QJsonValue(QStringLiteral("not invoked"));
        if (method.returnType() == QMetaType::QVariant) result = result.value<QVariant>();
        return QJsonValue::fromVariant(result);
    }
    return QJsonValue(QStringLiteral("no such method"));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const std::shared_ptr<WrapTcpClient> client = WrapTcpClient::GetInstance("127.0.0.1", 65000);
    std::map<QString, std::unique_ptr<QAbstractItemModel>> models;
    std::string line;
    while (std::getline(std::cin, line)) {
        const QJsonArray command = QJsonDocument::fromJson(QByteArray::fromStdString(line)).array();
        const QString verb = command.at(0).toString();
        const QString type = command.at(1).toString();
        QJsonObject result;
        if (verb == "login") {
            result = {{"result", client->Login(command.at(1).toString(), command.at(2).toString())}};
        } else if (verb == "make") {
            models[type] = Make(type);
            if (models[type]) result = Shown(*models[type]);
        } else if (verb == "call" && models[type]) {
            QJsonArray args;
            for (int i = 3; i < command.size(); ++i) args.append(command.at(i));
            const QJsonValue returned = Invoke(*models[type], command.at(2).toString().toUtf8(), args);
            result = Shown(*models[type]);
            result.insert("result", returned);
        }
        if (result.isEmpty())
            result = {{"unknown", QJsonDocument(command).toJson(QJsonDocument::Compact).data()}};
        std::cout << QJsonDocument(result).toJson(QJsonDocument::Compact).toStdString() << std::endl;
    }
    return 0;
}
