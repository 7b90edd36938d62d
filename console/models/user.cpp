/*
 * Builds one account from an entry of the server's list. A missing or mistyped field reads as 0 or
 * an empty string.
 */
#include "user.h"

User User::FromJson(const QJsonObject& account) {
    User user;
    user.id = account.value("id").toInt();
    user.login = account.value("login").toString();
    user.pwd = account.value("pwd").toString();
    user.name = account.value("name").toString();
    user.rdesc = account.value("rdesc").toString();
    user.rid = account.value("rid").toInt();
    return user;
}
