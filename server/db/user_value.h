#pragma once

#include <QString>
#include <QtGlobal>

namespace net_protocol {

// A console account as the login and user operations return it. The password never leaves the data
// layer: pwd is always empty in a record that an operation hands out.
struct UserValue {
    qint64 id = -1;  // -1: no such user
    QString login;
    QString pwd;
    QString name;
    int role = -1;  // 1, 2, 4, or -1 for a role the system does not know
    QString roleDesc;
};

// The role numbers the system knows (1 administrator, 2 user, 4 auditor) stay; anything else is -1.
int GetRoleById(int id);

// Whether two logins name the same account for a person reading them: blanks around them and the
// case of letters (in any script) make no difference.
bool IsSameLogin(const QString& first, const QString& second);

}  // namespace net_protocol
