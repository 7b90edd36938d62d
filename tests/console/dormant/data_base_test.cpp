/*
 * Checks DataBase's login check against a scratch database. A password passes only when it matches
 * the stored password_hash of that login. Connecting opens an existing database without changing
 * its file, and a missing database file is not created.
 */
#include "data_base.h"

#include <gtest/gtest.h>

#include <QFile>
#include <vector>

#include "console_test_access.h"
#include "password_hash.h"
#include "temp_folder.h"
#include "test_database.h"

namespace {

// Fewer iterations than a real installation's, so that the table runs quickly; the stored format is the
// same.
constexpr int kIterations = 1000;

std::string Quoted(const QString& text) {
    return "'" + text.toStdString() + "'";
}

// The legacy row stores its password as plain text, and before snapshots the file so that the end
// of the test can show logins write nothing.
TEST(DataBaseTest, APasswordPassesOnlyThroughItsStoredHash) {
    TestDatabase scratch;
    scratch.Exec("INSERT INTO users (login, pwd, name, role) VALUES ('admin', " +
                 Quoted(password_hash::Make("pw-admin", kIterations)) + ", 'Администратор', 1)");
    scratch.Exec("INSERT INTO users (login, pwd, name, role) VALUES ('Пётр', " +
                 Quoted(password_hash::Make("Пароль 1", kIterations)) + ", 'Пётр', 2)");
    scratch.Exec("INSERT INTO users (login, pwd, name, role) VALUES ('legacy', 'pw-legacy', 'Старый', 2)");
    const std::string before = TempFolder::Read(scratch.ConfigPath());

    const std::unique_ptr<DataBase> db =
        ConsoleTestAccess::MakeDataBase(QString::fromStdString(scratch.ConfigPath()));
    EXPECT_FALSE(db->IsConnect());
    // CheckLogin refuses before Connect rather than connecting on its own.
    EXPECT_FALSE(db->CheckLogin("admin", "pw-admin")) << "not connected yet";
    ASSERT_TRUE(db->Connect());
    EXPECT_TRUE(db->IsConnect());
    EXPECT_TRUE(db->Connect()) << "a second time";

    struct case_t {
        QString login;
        QString pwd;
        bool passes;
    };
    // Passwords compare case-sensitively. An empty password, an unknown login, an injection-shaped
    // login and the stored hash text given as the password all fail.
    const std::vector<case_t> cases = {
        {"admin", "pw-admin", true},
        {"admin", "pw-Admin", false},
        {"admin", "", false},
        {"Пётр", "Пароль 1", true},
        {"Пётр", "пароль 1", false},
        {"legacy", "pw-legacy", false},  // plain text is never compared
        {"nobody", "pw-admin", false},
        {"' OR 1=1 --", "pw-admin", false},
        {"admin", scratch.Scalar("SELECT pwd FROM users WHERE login = 'admin'").c_str(), false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.login.toStdString() + " / " + c.pwd.toStdString());
        EXPECT_EQ(db->CheckLogin(c.login, c.pwd), c.passes);
    }
    EXPECT_EQ(TempFolder::Read(scratch.ConfigPath()), before) << "the console writes nothing";
}

TEST(DataBaseTest, AMissingDatabaseIsNotMade) {
    TempFolder folder;
    const std::string path = folder / "fw_aud";
    const std::unique_ptr<DataBase> db = ConsoleTestAccess::MakeDataBase(QString::fromStdString(path));
    // Connect fails on a path with no file, and the check at the end shows the file was not
    // created along the way.
    EXPECT_FALSE(db->Connect());
    EXPECT_FALSE(db->IsConnect());
    EXPECT_FALSE(db->CheckLogin("admin", "pw"));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
}

}  // namespace
