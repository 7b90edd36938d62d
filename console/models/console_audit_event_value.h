#pragma once

#include <QJsonObject>
#include <QString>

// One row of the audit journal as the console shows it (its own variant of the server's record).
struct AuditEventValue {
    int id = 0;
    QString date;
    // Who caused it: the user's name and role ("Система (Система)" for the system).
    QString subj;
    QString obj;
    int cid = 0;
    QString csid;
    QString cdesc;
    // The event code.
    int tid = 0;
    QString tsid;
    // The event's description; a change of the network mode names the new mode after it.
    QString tdesc;
    bool res = false;
    QString arg;

    static AuditEventValue FromJson(const QJsonObject& row);
};
