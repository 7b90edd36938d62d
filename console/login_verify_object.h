#pragma once

#include <QObject>
#include <QString>

// What the login screen calls: the login itself, and the credentials remembered between runs.
class LoginVerifyObject : public QObject {
    Q_OBJECT
  public:
    explicit LoginVerifyObject(QObject* parent = nullptr);

    // Empty on success, else the message to show (the server's own refusal text among them). The first
    // call makes the server client.
    Q_INVOKABLE QString verifyLoginPwd(const QString& login, const QString& pwd);
    // Remembers the login and password (or forgets them, when either is empty); whether the file was
    // written.
    Q_INVOKABLE bool cacheData(const QString& login, const QString& pwd, bool saveFlag);
    // {"login", "pwd", "flag"} as JSON text, or an empty text when nothing could be read.
    Q_INVOKABLE QString getCahchedData();
};
