#include "netstat_parser.h"

#include <arpa/inet.h>

#include <QRegularExpression>
#include <QStringList>

namespace netstat_parser {

namespace {

const QString kHiddenNames[] = {QStringLiteral("ve_zorid"), QStringLiteral("ravlo"),
                                QStringLiteral("norvelclient")};

bool IsHidden(const QString& name) {
    for (const QString& hidden : kHiddenNames) {
        if (name.contains(hidden)) return true;
    }
    return false;
}

bool HasIpV4Address(const QString& column) {
    return IsIpV4(column.section(':', 0, 0).toStdString());
}

// Reads one line into `app`; false for a line that lists no IPv4 socket of a known program.
bool ReadLine(const QString& line, AppInfo& app) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // The program column is "pid/name", where the name may itself hold blanks, ":" and "/" (as
    // "1234/sshd: ab@pts/0" does): the first piece that starts with digits and "/" is that column.
    static const QRegularExpression program(QStringLiteral("^([0-9]+)/([^:]*)"));
    const QStringList pieces = line.split(blanks, Qt::SkipEmptyParts);
    if (pieces.size() < 4) return false;
    app.protocol = pieces[0].toUpper();
    app.src = pieces[1];
    app.dst = pieces[2];
    if (app.protocol != QLatin1String("TCP") && app.protocol != QLatin1String("UDP")) return false;
    if (!HasIpV4Address(app.src) || !HasIpV4Address(app.dst)) return false;
    for (int i = 3; i < pieces.size(); ++i) {
        const QRegularExpressionMatch match = program.match(pieces[i]);
        if (!match.hasMatch()) continue;
        app.pid = match.captured(1);
        app.name = match.captured(2);
        return !app.name.isEmpty() && !IsHidden(app.name);
    }
    return false;
}

}  // namespace

bool IsIpV4(const std::string& text) {
    in_addr address{};
    return inet_aton(text.c_str(), &address) != 0;
}

QMap<QString, QList<AppInfo>> Parse(const QString& listing) {
    QMap<QString, QList<AppInfo>> apps;
    const QStringList lines = listing.split('\n');
    for (int i = 2; i < lines.size(); ++i) {
        AppInfo app;
        if (ReadLine(lines[i], app)) apps[app.name].append(app);
    }
    return apps;
}

}  // namespace netstat_parser
