#pragma once

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QString>
#include <string>
#include <vector>

#include "connected_database.h"
#include "user_value.h"

// What the page tests share: fresh databases, accounts made the way the users page makes them, and the
// audit rows that a request added.
class PageTest : public ::testing::Test {
  protected:
    // Stored with few iterations, so that making accounts costs no time: password "Пароль-1".
    static constexpr const char* kPassword = "Пароль-1";

    // A stored account named "Имя " + login, with kPassword.
    net_protocol::UserValue Account(const QString& login, int role) {
        c.files.Exec("INSERT INTO users (login, pwd, name, role) VALUES ('" + login.toStdString() +
                     "', 'pbkdf2-sha256$1000$AQIDBAUGBwgJCgsMDQ4PEA==$"
                     "0JjwcXjXfhqOfSVWUYXbD6nDRrV8PmQRzOZfxmpMgAs=', 'Имя " +
                     login.toStdString() + "', " + std::to_string(role) + ")");
        return c.db.GetUserInfo(login);
    }

    int AuditMark() { return std::stoi(c.files.Scalar("SELECT coalesce(max(id), 0) FROM audit")); }

    // "code user object argument" of each audit row after `mark`, oldest first.
    std::vector<std::string> AuditSince(int mark) {
        std::vector<std::string> rows;
        const int last = AuditMark();
        for (int id = mark + 1; id <= last; ++id) {
            rows.push_back(
                c.files.Scalar("SELECT action || ' ' || user_id || ' ' || object || ' ' || argument "
                               "FROM audit WHERE id = " +
                               std::to_string(id)));
        }
        return rows;
    }

    std::string Setting(const std::string& name) {
        return c.files.Scalar("SELECT value FROM settings WHERE name = '" + name + "'");
    }

    static QJsonObject Failure(const QString& error) { return {{"success", false}, {"error", error}}; }
    static QJsonObject Success(QJsonObject payload = {}) {
        payload.insert("success", true);
        return payload;
    }

    ConnectedDatabase c;
};
