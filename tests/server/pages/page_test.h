#pragma once

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

#include "connected_database.h"
#include "fs_wrapper.h"
#include "user_value.h"

// The file system as it is, except that markers for the engine are only recorded, with a look at
// the database at that moment.
class MarkerRecorder : public fs_wrapper_t {
  public:
    bool create_marker(const QString& path, mode_t, MissingDirectory) override {
        markers.append(path);
        if (onMarker) onMarker();
        return succeed;
    }
    QStringList markers;
    std::function<void()> onMarker;
    bool succeed = true;
};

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
        return c.db.Users().GetUserInfo(login);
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
