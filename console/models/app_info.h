#pragma once

#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

// One IPv4 socket of a program, as the server's applications page lists it (the console's own variant of
// the server's record).
struct AppInfo {
    QString name;
    QString pid;
    QString protocol;
    QString src;
    QString dst;
};

// The distinct process numbers of `list`, in the order first seen.
QStringList GetListPids(const QList<AppInfo>& list);
// The connections of `list` without their process numbers: {"protocol", "src", "dst"} each, in order.
QJsonArray GetJsonFormat(const QList<AppInfo>& list);
