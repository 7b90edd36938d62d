#pragma once

#include <QJsonObject>
#include <QString>

// One console account as the server lists it.
struct User {
    int id = 0;
    QString login;
    // Always empty: the server never sends a password.
    QString pwd;
    QString name;
    // The role's name as the server gives it ("Администратор", "Пользователь", "Аудитор").
    QString rdesc;
    // The role: 1 administrator, 2 user, 4 auditor.
    int rid = 0;

    static User FromJson(const QJsonObject& account);
};
