/*
 * Tests the user store reached through c.db.Users(). Each test starts from its own
 * ConnectedDatabase and puts rows in either through the store or by raw SQL through c.files. It
 * then checks logins by password, lookups by login or id, the list, edits and deletions. It reads
 * the raw pwd column to see what was actually stored. The cases cover hashing of new, plain-text
 * and installer-written passwords, refused logins and edits, the rule that one administrator
 * always stays, and keeping secrets out of the log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connected_database.h"
#include "log_capture.h"
#include "password_hash.h"

namespace {

// Written by Python with 1000 iterations (see the password hash tests): password "Пароль-1".
const char* const kPythonStored =
    "pbkdf2-sha256$1000$AQIDBAUGBwgJCgsMDQ4PEA==$0JjwcXjXfhqOfSVWUYXbD6nDRrV8PmQRzOZfxmpMgAs=";

// gtest builds a new fixture for each test, so every test gets its own ConnectedDatabase and sees
// none of the rows another test inserted.
class Users : public ::testing::Test {
  protected:
    // Reads the pwd column straight from the table, bypassing the store; the login is pasted into
    // the SQL text, so only fixed logins without quotes are passed.
    std::string StoredPwd(const std::string& login) {
        return c.files.Scalar("SELECT pwd FROM users WHERE login = '" + login + "'");
    }
    // The condition is pasted into the SQL as given; the default "1" matches every row, so Count()
    // is the total number of users.
    std::string Count(const std::string& where = "1") {
        return c.files.Scalar("SELECT count(*) FROM users WHERE " + where);
    }

    ConnectedDatabase c;
};

TEST_F(Users, AddedUserLogsInWithItsPasswordOnly) {
    // A positive id means the user was added; refusals elsewhere in these tests return -1.
    const int id = c.db.Users().AddUser("ivan", "Секрет-1", "Иван", 1);
    ASSERT_GT(id, 0);
    const QString stored = Q(StoredPwd("ivan"));
    EXPECT_TRUE(stored.startsWith("pbkdf2-sha256$"));
    // The stored value must not contain the plain password in any readable form.
    EXPECT_FALSE(stored.contains("Секрет"));

    const net_protocol::UserValue user = c.db.Users().GetUserInfo("ivan", "Секрет-1");
    EXPECT_EQ(user.id, id);
    EXPECT_EQ(user.login, "ivan");
    EXPECT_EQ(user.name, "Иван");
    EXPECT_EQ(user.role, 1);
    EXPECT_EQ(user.roleDesc, "Администратор");
    // Even a successful login hands back no password field.
    EXPECT_TRUE(user.pwd.isEmpty());

    // Refused in turn: a password differing only in case, an empty password, the stored hash
    // itself used as the password, a login differing in case, and a login with no row.
    const std::vector<std::pair<QString, QString>> refused = {
        {"ivan", "секрет-1"}, {"ivan", ""}, {"ivan", stored}, {"Ivan", "Секрет-1"}, {"nobody", "Секрет-1"}};
    for (const auto& [login, pwd] : refused) {
        SCOPED_TRACE((login + "/" + pwd).toStdString());
        const net_protocol::UserValue none = c.db.Users().GetUserInfo(login, pwd);
        // A refused login yields a value with id -1, role -1 and an empty login rather than an
        // error.
        EXPECT_EQ(none.id, -1);
        EXPECT_EQ(none.role, -1);
        EXPECT_TRUE(none.login.isEmpty());
    }
}

TEST_F(Users, LegacyPlainTextPasswordIsHashedOnItsFirstSuccessfulLogin) {
    c.files.Exec("INSERT INTO users (login, pwd, name, role) VALUES ('old', 'secret', 'Старый', 2)");
    // A failed login against a plain-text row must leave the stored value untouched, as the next
    // line checks.
    EXPECT_EQ(c.db.Users().GetUserInfo("old", "Secret").id, -1);
    EXPECT_EQ(StoredPwd("old"), "secret");

    EXPECT_GT(c.db.Users().GetUserInfo("old", "secret").id, 0);
    const QString upgraded = Q(StoredPwd("old"));
    EXPECT_TRUE(password_hash::IsCurrent(upgraded));
    EXPECT_EQ(password_hash::Verify(upgraded, "secret"), password_hash::Verdict::kMatch);
    EXPECT_GT(c.db.Users().GetUserInfo("old", "secret").id, 0);
    // A second login against a hash that is already current does not rewrite it.
    EXPECT_EQ(Q(StoredPwd("old")), upgraded);
}

TEST_F(Users, InstallerWrittenHashLogsInAndIsBroughtToTheCurrentCost) {
    c.files.Exec(std::string("INSERT INTO users (login, pwd, name, role) VALUES ('admin', '") +
                 kPythonStored + "', 'Администратор', 1)");
    // The hash was inserted raw at 1000 iterations; after one successful login it is stored again
    // and reported as current.
    EXPECT_GT(c.db.Users().GetUserInfo("admin", "Пароль-1").id, 0);
    EXPECT_TRUE(password_hash::IsCurrent(Q(StoredPwd("admin"))));
    EXPECT_GT(c.db.Users().GetUserInfo("admin", "Пароль-1").id, 0);
}

TEST_F(Users, UnusableStoredPasswordsNeverLogIn) {
    // Three stored values that can never match: an empty string, NULL, and a malformed hash.
    c.files.Exec(
        "INSERT INTO users (login, pwd, name, role) VALUES ('empty', '', 'a', 1), ('null', NULL, 'b', 1),"
        " ('broken', 'pbkdf2-sha256$1000$AQID$xx', 'c', 1)");
    for (const char* login : {"empty", "null", "broken"}) {
        SCOPED_TRACE(login);
        EXPECT_EQ(c.db.Users().GetUserInfo(login, "").id, -1);
        // Offering the malformed stored string itself as the password must not match it.
        EXPECT_EQ(c.db.Users().GetUserInfo(login, "pbkdf2-sha256$1000$AQID$xx").id, -1);
    }
}

// Every password used here contains "Pa55" and every hash contains "pbkdf2", so two searches of
// the captured log cover them all, including the refused duplicate add.
TEST_F(Users, NeitherPasswordsNorHashesReachTheLog) {
    c.files.Exec("INSERT INTO users (login, pwd, name, role) VALUES ('old', 'legacy-Pa55', 'Старый', 2)");
    LogCapture log;
    const int id = c.db.Users().AddUser("ivan", "first-Pa55", "Иван", 1);
    c.db.Users().GetUserInfo("ivan", "wrong-Pa55");
    c.db.Users().GetUserInfo("nobody", "nobody-Pa55");
    c.db.Users().EditUser(id, QString(), "second-Pa55", QString(), -1);
    c.db.Users().GetUserInfo("ivan", "second-Pa55");
    c.db.Users().GetUserInfo("old", "legacy-Pa55");
    c.db.Users().AddUser("ivan", "dup-Pa55", "Иван", 1);  // refused: login taken
    const QString text = log.Text();
    EXPECT_FALSE(text.contains("Pa55")) << text.toStdString();
    EXPECT_FALSE(text.contains("pbkdf2")) << text.toStdString();
}

TEST_F(Users, LookupByLoginAndList) {
    // Role 3 gets a row here; role 9 has none, which is what makes 'orphan' unfindable below.
    c.files.Exec(
        "INSERT INTO roles (id, description) VALUES (3, 'Гость');"
        "INSERT INTO users (id, login, pwd, name, role) VALUES (5, 'ivan', 'x', 'Иван', 1), (6, 'guest', "
        "'x', 'Гость', 3),"
        " (7, 'orphan', 'x', 'Сирота', 9)");
    const net_protocol::UserValue ivan = c.db.Users().GetUserInfo("ivan");
    EXPECT_EQ(ivan.id, 5);
    EXPECT_TRUE(ivan.pwd.isEmpty());
    EXPECT_EQ(c.db.Users().GetUserInfo("nobody").id, -1);
    // A user whose role has no row is found neither way.
    EXPECT_EQ(c.db.Users().GetUserInfo("orphan").id, -1);
    EXPECT_EQ(c.db.Users().GetUserInfo("orphan", "x").id, -1);

    QList<net_protocol::UserValue> users;
    // A placeholder is put in first to show that GetUsers appends to the list instead of replacing
    // it.
    users.append(net_protocol::UserValue());
    ASSERT_TRUE(c.db.Users().GetUsers(users));
    // Three means the placeholder, ivan and guest; orphan is left out because role 9 has no row.
    ASSERT_EQ(users.size(), 3);  // appended after what the list held
    EXPECT_EQ(users[0].id, -1);
    for (const auto& user : users) EXPECT_TRUE(user.pwd.isEmpty());
    EXPECT_EQ(users[1].login, "ivan");
    EXPECT_EQ(users[2].login, "guest");
    // Role 3 is reported as -1 while its description from the roles table still comes through.
    EXPECT_EQ(users[2].role, -1);  // a role the system does not know
    EXPECT_EQ(users[2].roleDesc, "Гость");
}

TEST_F(Users, AddRefusesTakenLoginsAndEmptyPasswords) {
    ASSERT_GT(c.db.Users().AddUser("ivan", "pw-1", "Иван", 1), 0);
    EXPECT_EQ(c.db.Users().AddUser("ivan", "pw-2", "Другой", 2), -1);
    // "Ivan " counts as taken too, so logins are compared ignoring case and surrounding spaces.
    EXPECT_EQ(c.db.Users().AddUser("Ivan ", "pw-2", "Другой", 2), -1);
    EXPECT_EQ(c.db.Users().AddUser("petr", "", "Пётр", 2), -1);
    // A null password is refused just like an empty one; neither refusal adds a row, as Count
    // checks.
    EXPECT_EQ(c.db.Users().AddUser("petr", QString(), "Пётр", 2), -1);
    EXPECT_EQ(Count(), "1");
    EXPECT_GT(c.db.Users().GetUserInfo("ivan", "pw-1").id, 0);
}

TEST_F(Users, EditChangesOnlyWhatIsGiven) {
    const int ivan = c.db.Users().AddUser("ivan", "pw-ivan", "Иван", 1);
    const int petr = c.db.Users().AddUser("petr", "pw-petr", "Пётр", 2);
    ASSERT_GT(ivan, 0);
    ASSERT_GT(petr, 0);
    const std::string row =
        "SELECT login || '|' || name || '|' || role FROM users WHERE id = " + std::to_string(petr);

    // A null QString or a role of -1 means the field is left unchanged; "after" is the expected
    // login|name|role of petr's row.
    struct EditCase {
        std::string name;
        QString login, pwd, userName;
        int role;
        bool result;
        std::string after;
    };
    // The cases run in order on the same row, so each expected row builds on the one before it. A
    // refused edit changes nothing, not even the name or role given along with it.
    const std::vector<EditCase> cases = {
        {"nothing given", QString(), QString(), QString(), -1, true, "petr|Пётр|2"},
        {"name", QString(), QString(), "Пётр Петров", -1, true, "petr|Пётр Петров|2"},
        {"empty name is a name", QString(), QString(), "", -1, true, "petr||2"},
        {"own login again", "petr", QString(), QString(), -1, true, "petr||2"},
        {"login taken by another user", "ivan", QString(), "Захват", 1, false, "petr||2"},
        {"the same login for a reader", " IVAN", QString(), "Захват", 1, false, "petr||2"},
        {"login and role", "pyotr", QString(), QString(), 4, true, "pyotr||4"},
    };
    for (const auto& e : cases) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(c.db.Users().EditUser(petr, e.login, e.pwd, e.userName, e.role), e.result);
        EXPECT_EQ(c.files.Scalar(row), e.after);
    }
    // An id with no row makes EditUser return false.
    EXPECT_FALSE(c.db.Users().EditUser(999, "ghost", "pw", "x", 2));  // no such id: nothing to change
    EXPECT_EQ(Count(), "2");

    // An empty or absent password keeps the stored one; a new one replaces it.
    const std::string before = StoredPwd("pyotr");
    // An empty password, not only a null one, keeps the stored hash.
    EXPECT_TRUE(c.db.Users().EditUser(petr, QString(), "", QString(), -1));
    EXPECT_TRUE(c.db.Users().EditUser(petr, QString(), QString(), QString(), -1));
    EXPECT_EQ(StoredPwd("pyotr"), before);
    EXPECT_TRUE(c.db.Users().EditUser(petr, QString(), "pw-new", QString(), -1));
    EXPECT_EQ(c.db.Users().GetUserInfo("pyotr", "pw-petr").id, -1);
    EXPECT_EQ(c.db.Users().GetUserInfo("pyotr", "pw-new").id, petr);
}

TEST_F(Users, TheLastAdministratorKeepsTheRoleAndTheAccount) {
    const int first = c.db.Users().AddUser("first", "pw-1", "Первый", 1);
    const int user = c.db.Users().AddUser("user", "pw-2", "Пользователь", 2);
    c.files.Exec("INSERT INTO users (id, login, pwd, name, role) VALUES (50, 'orphan', 'x', 'Сирота', 9)");

    // first is the only user with role 1, so demoting it to role 2 or role 4 is refused.
    EXPECT_FALSE(c.db.Users().EditUser(first, QString(), QString(), QString(), 2));
    EXPECT_FALSE(c.db.Users().EditUser(first, QString(), QString(), "Имя", 4));
    // The name given in the refused edit was not applied either.
    EXPECT_EQ(c.files.Scalar("SELECT role || name FROM users WHERE login = 'first'"), "1Первый");
    // An edit that keeps role 1 is allowed.
    EXPECT_TRUE(c.db.Users().EditUser(first, QString(), QString(), "Имя", 1));
    EXPECT_FALSE(c.db.Users().DeleteUser(first));
    EXPECT_EQ(Count("role = 1"), "1");

    EXPECT_TRUE(c.db.Users().DeleteUser(user));
    // Unlike GetUserInfo, DeleteUser finds a user whose role has no row.
    EXPECT_TRUE(c.db.Users().DeleteUser(50));  // found without its role
    EXPECT_FALSE(c.db.Users().DeleteUser(999));
    EXPECT_EQ(Count(), "1");

    // With a second administrator one of them may go, but not both.
    const int second = c.db.Users().AddUser("second", "pw-3", "Второй", 1);
    // Demoting first is allowed now that second also holds role 1; second is then the only
    // administrator, so it cannot be deleted.
    EXPECT_TRUE(c.db.Users().EditUser(first, QString(), QString(), QString(), 2));
    EXPECT_FALSE(c.db.Users().DeleteUser(second));
    EXPECT_TRUE(c.db.Users().EditUser(first, QString(), QString(), QString(), 1));
    EXPECT_TRUE(c.db.Users().DeleteUser(second));
    EXPECT_FALSE(c.db.Users().DeleteUser(first));
    EXPECT_EQ(Count("role = 1"), "1");
}

TEST_F(Users, ByIdGivesTheStoredRecordWithoutThePassword) {
    const int id = c.db.Users().AddUser("ivan", "Секрет-1", "Иван", 4);
    // Role 3 has no row in this test's database, so id 60 is expected to be missing below, like an
    // unknown id and -1.
    c.files.Exec("INSERT INTO users (id, login, pwd, name, role) VALUES (60, 'norole', 'x', 'Без роли', 3)");
    const net_protocol::UserValue user = c.db.Users().GetUserById(id);
    EXPECT_EQ(user.id, id);
    EXPECT_EQ(user.login, "ivan");
    EXPECT_EQ(user.name, "Иван");
    EXPECT_EQ(user.role, 4);
    // The role description comes from the roles table for role 4.
    EXPECT_EQ(user.roleDesc, "Аудитор");
    EXPECT_TRUE(user.pwd.isEmpty());
    for (qint64 missing : {qint64(60), qint64(999), qint64(-1)})
        EXPECT_EQ(c.db.Users().GetUserById(missing).id, -1);
}

}  // namespace
