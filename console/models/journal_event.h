#pragma once

#include <QJsonObject>
#include <QString>

// One row of the traffic journal as the console shows it: a group of logged packets of one connection
// and rule.
struct JournalEvent {
    QString date;
    QString src;
    QString dst;
    int rid = 0;
    // The rule's name without the mark of a rule made from the active-connections screen.
    QString rname;
    int count = 0;
    QString action;
    int protocol = 0;

    static JournalEvent FromJson(const QJsonObject& group);
};
