#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <string>

// One IPv4 TCP or UDP socket of one program, from one line of netstat's listing. (The console has a record
// of this name of its own, console/models/app_info.h.)
struct AppInfo {
    QString name;  // the program's name
    QString pid;
    QString protocol;  // "TCP" or "UDP"
    QString src;       // local address and port, as listed
    QString dst;       // foreign address and port, as listed
};

// Reading the listing of "netstat -wnteuap" whose two queue columns awk has blanked.
namespace netstat_parser {

// Whether inet_aton accepts the text (so also its short forms such as 127.1).
bool IsIpV4(const std::string& text);

// The programs with their sockets, by name in ascending order of UTF-16 units; each program's
// sockets in line order. The two heading lines, lines of any other shape, sockets that netstat ties to
// no program and the sockets of this system's and its sibling products' own programs are left out.
// The list only informs the console: hiding a program from it protects nothing.
QMap<QString, QList<AppInfo>> Parse(const QString& listing);

}  // namespace netstat_parser
