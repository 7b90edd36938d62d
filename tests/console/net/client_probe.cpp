// Speaks for the console's server client, for end-to-end tests with the real server: reads one command
// a line on standard input as a JSON array and prints one JSON object a line in return.
//
//   ["login", user, pwd]             {"result": message}      (empty on success)
//   ["query", page, action, data]    {"answer": object, "error": text}
//   ["logout"]                       {}
//   ["identity"]                     {"uid", "login", "name", "role", "loggedIn"}
//   ["lost", waitMs]                 {"lost": count}          sessionLost() emissions since the last ask,
//                                                             waiting up to waitMs for the first one

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <iostream>
#include <string>

#include "wrap_tcp_client.h"

namespace {

QJsonObject Run(WrapTcpClient& client, const QJsonArray& command, int& lost) {
    const QString verb = command.at(0).toString();
    if (verb == "login")
        return {{"result", client.Login(command.at(1).toString(), command.at(2).toString())}};
    if (verb == "query") {
        QString error;
        const QJsonObject answer = client.ExecuteQuery(command.at(1).toString(), command.at(2).toString(),
                                                       command.at(3).toObject(), error);
        return {{"answer", answer}, {"error", error}};
    }
    if (verb == "logout") {
        client.Logout();
        return {};
    }
    if (verb == "identity") {
        return {{"uid", client.GetUserId()},
                {"login", client.GetLogin()},
                {"name", client.GetName()},
                {"role", client.GetRole()},
                {"loggedIn", client.IsLoggedIn()}};
    }
    if (verb == "lost") {
        QCoreApplication::processEvents();
        if (lost == 0) {
            QEventLoop loop;
            QObject::connect(&client, &WrapTcpClient::sessionLost, &loop, &QEventLoop::quit);
            QTimer::singleShot(command.at(1).toInt(), &loop, &QEventLoop::quit);
            if (lost == 0) loop.exec();
        }
        const int count = lost;
        lost = 0;
        return {{"lost", count}};
    }
    return {{"unknown", verb}};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const std::shared_ptr<WrapTcpClient> client = WrapTcpClient::GetInstance("127.0.0.1", 65000);
    int lost = 0;
    QObject::connect(client.get(), &WrapTcpClient::sessionLost, [&lost] { ++lost; });
    std::string line;
    while (std::getline(std::cin, line)) {
        const QJsonArray command = QJsonDocument::fromJson(QByteArray::fromStdString(line)).array();
        const QJsonObject result = Run(*client, command, lost);
        std::cout << QJsonDocument(result).toJson(QJsonDocument::Compact).toStdString() << std::endl;
    }
    return 0;
}
