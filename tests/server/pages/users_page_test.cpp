/*
 * Drives UsersPage::exec directly with three accounts made by the fixture, with roles 1, 2 and 4;
 * the tests treat role 1 as administrator. Each test checks both the JSON answer and the audit
 * rows that each action leaves. Cases in a table run in order on one database, so a later case
 * sees what an earlier one changed. Row and LogsIn read the users table and the login check, so
 * the tests see stored effects and not only the answer.
 */
#include "users_page.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <vector>

#include "page_test.h"

namespace {

const QString kForbidden = "Forbidden error";
const QString kInputError = "Input data error";

class Users : public PageTest {
  protected:
    // The accounts are made in this order, so the administrator's list carries admin first; their
    // ids serve as targets in the cases below.
    Users()
        : page(c.db.Users(), c.db.Audit()),
          admin(Account("admin", 1)),
          user(Account("user", 2)),
          auditor(Account("audit", 4)) {}

    QJsonObject Exec(const net_protocol::UserValue& who, const QString& action,
                     const QJsonObject& data = {}) {
        return page.exec(who, action, data);
    }
    // Builds the line that AuditSince entries are compared with: the event code, the acting
    // account's id and the fixed object text, each followed by one blank.
    std::string Event(int code, const net_protocol::UserValue& who) {
        return std::to_string(code) + " " + std::to_string(who.id) + " Система ";
    }
    // Reads the stored row as login|name|role, so edits are checked in the database and not only
    // in the answer.
    std::string Row(const net_protocol::UserValue& who) {
        return c.files.Scalar("SELECT login || '|' || name || '|' || role FROM users WHERE id = " +
                              std::to_string(who.id));
    }
    // GetUserInfo with a password gives id -1 when the pair does not log in, so any other id
    // counts as a successful login.
    bool LogsIn(const QString& login, const QString& pwd) {
        return c.db.Users().GetUserInfo(login, pwd).id != -1;
    }

    UsersPage page;
    net_protocol::UserValue admin, user, auditor;
};

TEST_F(Users, TheListNeverCarriesAPasswordAndOthersSeeOnlyThemselves) {
    int mark = AuditMark();
    // An administrator gets every account, each with pwd as an empty string, and a single list
    // call writes exactly one code 36 row.
    const QJsonArray all = Exec(admin, "list").value("users").toArray();
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].toObject(), QJsonObject({{"id", admin.id},
                                              {"login", "admin"},
                                              {"name", "Имя admin"},
                                              {"pwd", ""},
                                              {"rid", 1},
                                              {"rdesc", "Администратор"}}));
    for (const QJsonValue& account : all) EXPECT_EQ(account.toObject().value("pwd"), QJsonValue(""));
    EXPECT_EQ(AuditSince(mark), std::vector<std::string>{Event(36, admin)});

    // Users and auditors get a list holding only their own account, still with an empty pwd and
    // the same single code 36 row.
    for (const auto& who : {user, auditor}) {
        SCOPED_TRACE(who.login.toStdString());
        mark = AuditMark();
        EXPECT_EQ(Exec(who, "list"), Success({{"users", QJsonArray{QJsonObject{{"id", who.id},
                                                                               {"login", who.login},
                                                                               {"name", who.name},
                                                                               {"pwd", ""},
                                                                               {"rid", who.role},
                                                                               {"rdesc", who.roleDesc}}}}}));
        EXPECT_EQ(AuditSince(mark), std::vector<std::string>{Event(36, who)});
    }
}

TEST_F(Users, AddingTakesAFreeLoginAValidRoleAndAnAdministrator) {
    struct Case {
        const char* name;
        net_protocol::UserValue who;
        QJsonObject data;
        QString error;  // empty: added
    };
    // A complete valid request; with and without change one key of it, so each case differs from
    // an accepted add in one field only.
    const QJsonObject good = {{"login", "ivan"}, {"name", "Иван"}, {"pwd", "Секрет-1"}, {"role", 4}};
    auto with = [&](const char* key, const QJsonValue& value) {
        QJsonObject data = good;
        data.insert(key, value);
        return data;
    };
    auto without = [&](const char* key) {
        QJsonObject data = good;
        data.remove(key);
        return data;
    };
    // Every case is refused: the account count stays at 3, and the actor gets one code 29 row even
    // when refused for lack of rights. Role 3 and a role sent as text both name -1 in the message.
    // A taken login and an empty password pass the input check and fail only at creation.
    const std::vector<Case> cases = {
        {"a user", user, good, kForbidden},
        {"an auditor", auditor, good, kForbidden},
        {"no data", admin, {}, kInputError},
        {"no login", admin, without("login"), kInputError},
        {"no name", admin, without("name"), kInputError},
        {"no password", admin, without("pwd"), kInputError},
        {"no role", admin, without("role"), kInputError},
        {"an empty login", admin, with("login", ""), kInputError},
        {"role 3", admin, with("role", 3), "Role '-1' not exist"},
        {"role as text", admin, with("role", "1"), "Role '-1' not exist"},
        {"a login that another account has", admin, with("login", "audit"), "Failed create user"},
        {"an empty password", admin, with("pwd", ""), "Failed create user"},
        {"a login as a number", admin, with("login", 5), kInputError},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const int mark = AuditMark();
        EXPECT_EQ(Exec(k.who, "add", k.data), Failure(k.error));
        EXPECT_EQ(c.files.Scalar("SELECT count(*) FROM users"), "3");
        EXPECT_EQ(AuditSince(mark), std::vector<std::string>{Event(29, k.who)});
    }
    const int mark = AuditMark();
    // The good request is sent only after all refusals. It answers with the new account's id,
    // stores role 4, lets the password log in and writes one code 28 row for the administrator.
    const QJsonObject answer = Exec(admin, "add", good);
    ASSERT_TRUE(answer.value("success").toBool());
    const net_protocol::UserValue ivan = c.db.Users().GetUserInfo("ivan");
    EXPECT_EQ(answer, Success({{"user", ivan.id}}));
    EXPECT_EQ(ivan.role, 4);
    EXPECT_TRUE(LogsIn("ivan", "Секрет-1"));
    EXPECT_EQ(AuditSince(mark), std::vector<std::string>{Event(28, admin)});
}

TEST_F(Users, OthersEditOnlyTheirOwnAccountAndNeverItsLoginOrRole) {
    struct Case {
        const char* name;
        net_protocol::UserValue who;
        QJsonObject data;
        QString error;    // empty: edited
        std::string row;  // the auditor's row afterwards
    };
    // The first case sets the auditor's name, and every later row expectation carries that name,
    // so the cases must keep this order. Login and role pass only when unchanged. A role number
    // that does not exist is accepted and leaves the stored role. Success writes code 32 and
    // refusal writes code 33.
    const std::vector<Case> cases = {
        {"the console's own edit: same login and role",
         auditor,
         {{"id", auditor.id}, {"login", "audit"}, {"name", "Аудитор"}, {"pwd", ""}, {"role", 4}},
         "",
         "audit|Аудитор|4"},
        {"taking the administrator's login",
         auditor,
         {{"id", auditor.id}, {"login", "admin"}},
         kForbidden,
         "audit|Аудитор|4"},
        {"a free new login",
         auditor,
         {{"id", auditor.id}, {"login", "auditor2"}},
         kForbidden,
         "audit|Аудитор|4"},
        {"becoming administrator", auditor, {{"id", auditor.id}, {"role", 1}}, kForbidden, "audit|Аудитор|4"},
        {"another account", auditor, {{"id", user.id}, {"name", "x"}}, kForbidden, "audit|Аудитор|4"},
        {"a role number that does not exist changes nothing",
         auditor,
         {{"id", auditor.id}, {"role", 3}},
         "",
         "audit|Аудитор|4"},
        {"no id", auditor, {{"name", "x"}}, kInputError, "audit|Аудитор|4"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const int mark = AuditMark();
        // The whole answer object is compared, so an extra or missing key fails the case, not only
        // a wrong error text.
        EXPECT_EQ(Exec(k.who, "edit", k.data), k.error.isEmpty() ? Success() : Failure(k.error));
        EXPECT_EQ(Row(auditor), k.row);
        // The other two rows are checked after every case, to show that a refused edit of another
        // account left them untouched.
        EXPECT_EQ(Row(admin), "admin|Имя admin|1");
        EXPECT_EQ(Row(user), "user|Имя user|2");
        EXPECT_EQ(AuditSince(mark), std::vector<std::string>{Event(k.error.isEmpty() ? 32 : 33, k.who)});
    }
    // An empty password keeps the stored one; a new one replaces it.
    EXPECT_TRUE(LogsIn("audit", kPassword));
    EXPECT_EQ(Exec(auditor, "edit", {{"id", auditor.id}, {"pwd", "Новый-1"}}), Success());
    EXPECT_TRUE(LogsIn("audit", "Новый-1"));
    EXPECT_FALSE(LogsIn("audit", kPassword));
}

TEST_F(Users, AnAdministratorEditsAnyAccountButNeverDemotesTheLastAdministrator) {
    struct Case {
        const char* name;
        QJsonObject data;
        QString error;  // empty: edited
    };
    // The order carries the rule. Demoting admin fails while it is the only role 1 account. The
    // user is then promoted, and only after that may admin step down to role 4. Role 3 passes but
    // keeps the stored role 1.
    const std::vector<Case> cases = {
        {"renaming a user", {{"id", user.id}, {"login", "petr"}, {"name", "Пётр"}}, ""},
        {"taking another account's login", {{"id", user.id}, {"login", "audit"}}, "Failed edit user"},
        {"an empty login", {{"id", user.id}, {"login", ""}}, kInputError},
        {"demoting the last administrator", {{"id", admin.id}, {"role", 2}}, "Failed edit user"},
        {"role 3 keeps the stored role", {{"id", admin.id}, {"role", 3}}, ""},
        {"promoting the user", {{"id", user.id}, {"role", 1}}, ""},
        {"now the first administrator may step down", {{"id", admin.id}, {"role", 4}}, ""},
        {"an id that no account has", {{"id", 999}, {"name", "x"}}, "Failed edit user"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const int mark = AuditMark();
        EXPECT_EQ(Exec(admin, "edit", k.data), k.error.isEmpty() ? Success() : Failure(k.error));
        EXPECT_EQ(AuditSince(mark), std::vector<std::string>{Event(k.error.isEmpty() ? 32 : 33, admin)});
    }
    // The user was renamed and promoted, and admin now has role 4. The auditor keeps its original
    // name, since this test never edits it.
    EXPECT_EQ(Row(user), "petr|Пётр|1");
    EXPECT_EQ(Row(admin), "admin|Имя admin|4");
    EXPECT_EQ(Row(auditor), "audit|Имя audit|4");
}

TEST_F(Users, TheLastAdministratorIsNeverDeleted) {
    struct Case {
        const char* name;
        net_protocol::UserValue who;
        QJsonObject data;
        QString error;  // empty: deleted
    };
    // A second role 1 account made for this test, so four accounts exist here.
    const net_protocol::UserValue second = Account("second", 1);
    // Deleting second succeeds because admin remains. After that, admin is the only role 1
    // account, so its deletion fails. Success writes code 30 and refusal code 31. The user's
    // refused attempt names the auditor, who must survive to the end.
    const std::vector<Case> cases = {
        {"by a user", user, {{"id", auditor.id}}, kForbidden},
        {"by an auditor", auditor, {{"id", auditor.id}}, kForbidden},
        {"no id", admin, {}, kInputError},
        {"an id that no account has", admin, {{"id", 999}}, "Failed delete user"},
        {"one of two administrators", admin, {{"id", second.id}}, ""},
        {"the last administrator", admin, {{"id", admin.id}}, "Failed delete user"},
        {"a user", admin, {{"id", user.id}}, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const int mark = AuditMark();
        EXPECT_EQ(Exec(k.who, "del", k.data), k.error.isEmpty() ? Success() : Failure(k.error));
        EXPECT_EQ(AuditSince(mark), std::vector<std::string>{Event(k.error.isEmpty() ? 30 : 31, k.who)});
    }
    EXPECT_EQ(c.files.Scalar("SELECT group_concat(login) FROM users"), "admin,audit");
}

// Logins that a person reads as the same name one account: add, edit and exist agree, in any script.
TEST_F(Users, LoginsThatReadTheSameAreOneAccount) {
    // An extra account whose login is Cyrillic in mixed case, so the case checks also cover
    // another script.
    const net_protocol::UserValue petr = Account("Пётр", 2);
    struct Case {
        const char* name;
        const char* action;
        QJsonObject data;
        QString error;  // empty: done
    };
    const QJsonObject account = {{"name", "Новый"}, {"pwd", "Секрет-1"}, {"role", 2}};
    auto adding = [&](const QString& login) {
        QJsonObject data = account;
        data.insert("login", login);
        return data;
    };
    // The cases run in order: the fifth adds ivan with its blanks trimmed, and the sixth then
    // collides with it as Ivan. Blank-only logins are input errors. A taken login in another case,
    // or with blanks around it, fails to create or edit. Renaming an account to its own login in
    // another case is allowed and stores the new spelling.
    const std::vector<Case> cases = {
        {"a login of blanks", "add", adding(" \t "), kInputError},
        {"another case", "add", adding("AUDIT"), "Failed create user"},
        {"another case in Cyrillic", "add", adding("пЁТР"), "Failed create user"},
        {"blanks around", "add", adding("  admin "), "Failed create user"},
        {"blanks around a new login are dropped", "add", adding(" ivan "), ""},
        {"renaming to another case of a taken login",
         "edit",
         {{"id", user.id}, {"login", "Ivan"}},
         "Failed edit user"},
        {"renaming to blanks", "edit", {{"id", user.id}, {"login", "   "}}, kInputError},
        {"an account's own login in another case", "edit", {{"id", petr.id}, {"login", "ПЁТР"}}, ""},
        {"blanks around a new login are dropped when renaming",
         "edit",
         {{"id", user.id}, {"login", " user2 "}},
         ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Only the error text is compared; an absent error reads as an empty string through
        // toString, so either form matches a success case.
        EXPECT_EQ(Exec(admin, k.action, k.data).value("error").toString(), k.error);
    }
    // Ordered by id: user became user2, the Cyrillic account keeps its new spelling, and ivan was
    // stored without blanks.
    EXPECT_EQ(c.files.Scalar("SELECT group_concat(login, ',') FROM (SELECT login FROM users ORDER BY id)"),
              "admin,user2,audit,ПЁТР,ivan");
    // exist ignores case and surrounding blanks, and answers an auditor as well as an
    // administrator.
    EXPECT_EQ(Exec(auditor, "exist", {{"login", "пётр"}}), Success({{"exist", true}}));
    EXPECT_EQ(Exec(auditor, "exist", {{"login", "IVAN "}}), Success({{"exist", true}}));
    EXPECT_EQ(Exec(auditor, "exist", {{"login", "ivan2"}}), Success({{"exist", false}}));
}

TEST_F(Users, ExistTellsWhetherAnotherAccountHasTheLogin) {
    struct Case {
        const char* name;
        QJsonObject data;
        bool exists;
    };
    // A missing login answers true, as if taken. An id excludes that account's own login, in any
    // case. Each call writes one code 36 row for the caller.
    const std::vector<Case> cases = {
        {"no login counts as taken", {}, true},
        {"a free login", {{"login", "nobody"}}, false},
        {"a taken login", {{"login", "admin"}}, true},
        {"the account's own login", {{"login", "admin"}, {"id", admin.id}}, false},
        {"another account's login", {{"login", "admin"}, {"id", user.id}}, true},
        {"logins compare without case", {{"login", "Admin"}}, true},
        {"logins compare without blanks around them", {{"login", " admin\t"}}, true},
        {"the account's own login in another case", {{"login", "ADMIN"}, {"id", admin.id}}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const int mark = AuditMark();
        EXPECT_EQ(Exec(auditor, "exist", k.data), Success({{"exist", k.exists}}));
        EXPECT_EQ(AuditSince(mark), std::vector<std::string>{Event(36, auditor)});
    }
}

TEST_F(Users, UnknownActionsAreNamedInTheRefusal) {
    const int mark = AuditMark();
    // Action names match exactly: an empty name, a capitalised list and delete in place of del are
    // all refused, and refusals write no audit row.
    for (const char* action : {"", "List", "delete"}) {
        SCOPED_TRACE(action);
        EXPECT_EQ(Exec(admin, action), Failure(QString("Action is wrong: ") + action));
    }
    EXPECT_TRUE(AuditSince(mark).empty());
}

}  // namespace
