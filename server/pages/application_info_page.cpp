/*
 * Answers the "list" action by running a fixed netstat command through the process wrapper,
 * parsing its output into applications keyed by name, and returning each application with its
 * sockets' pid, protocol and addresses. Any other action gets an error response. An exception
 * thrown while the command runs or its output is parsed is logged and answered as an internal
 * error.
 */
#include "application_info_page.h"

#include <QJsonArray>
#include <exception>
#include <utility>

#include "netstat_parser.h"
#include "process_wrapper.h"
#include "server_log.h"

ApplicationInfoPage::ApplicationInfoPage(std::shared_ptr<process_wrapper_t> process)
    : process_(std::move(process)) {}

QJsonObject ApplicationInfoPage::exec(const net_protocol::UserValue&, const QString& action,
                                      const QJsonObject&) {
    if (action != QLatin1String("list")) return UnknownAction(action);
    try {
        return ApplicationInfo();
    } catch (const std::exception& e) {
        qCWarning(lcServerPages).noquote() << "Exception: " + QString::fromLocal8Bit(e.what());
        return CreateResponse(QJsonObject(), false, QStringLiteral("Internal error."));
    }
}

QJsonObject ApplicationInfoPage::UnknownAction(const QString& action) const {
    // An empty action means the request carried none, so it gets its own message.
    if (action.isEmpty())
        return CreateResponse(QJsonObject(), false, QStringLiteral("Wrong request. Not exists 'action'."));
    return CreateResponse(QJsonObject(), false, "Query is wrong: " + action);
}

bool ApplicationInfoPage::TakesLong(const QString& action) const {
    // netstat may run for its whole time limit.
    return action == QLatin1String("list");
}

QJsonObject ApplicationInfoPage::ApplicationInfo() {
    const QMap<QString, QList<AppInfo>> apps =
        netstat_parser::Parse(process_->execute(QByteArray(kListCommand)));
    QJsonArray array;
    // QMap iterates in key order, so applications come out sorted by name.
    for (auto app = apps.cbegin(); app != apps.cend(); ++app) {
        QJsonArray connections;
        for (const AppInfo& socket : app.value()) {
            connections.append(QJsonObject{{"pid", socket.pid},
                                           {"protocol", socket.protocol},
                                           {"src", socket.src},
                                           {"dst", socket.dst}});
        }
        array.append(QJsonObject{{"name", app.key()}, {"connections", connections}});
    }
    return CreateResponse({{"apps", array}}, true, QString());
}
