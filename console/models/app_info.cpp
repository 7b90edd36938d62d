/*
 * Helpers that turn one program's connection list into what ApplicationsModel shows: its distinct
 * pids and its connections as JSON.
 */
#include "app_info.h"

#include <QJsonObject>

QStringList GetListPids(const QList<AppInfo>& list) {
    QStringList pids;
    for (const AppInfo& connection : list) {
        // For example, pids 812, 901 and 812 give ["812", "901"].
        if (!pids.contains(connection.pid)) pids.append(connection.pid);
    }
    return pids;
}

QJsonArray GetJsonFormat(const QList<AppInfo>& list) {
    QJsonArray connections;
    for (const AppInfo& connection : list)
        connections.append(
            QJsonObject{{"protocol", connection.protocol}, {"src", connection.src}, {"dst", connection.dst}});
    return connections;
}
