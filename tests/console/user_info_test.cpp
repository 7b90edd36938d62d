#include "user_info.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console_test.h"

namespace {

using Calls = std::vector<std::string>;
const QString kUnknown = QStringLiteral("Неизвестный пользователь");

using UserInfoTest = ConsoleTest;

// What existLoginDone told for `login` and `id`; nothing when it told nothing, or of another login.
std::optional<bool> Taken(UserInfo& info, const QString& login, int id) {
    QSignalSpy told(&info, &UserInfo::existLoginDone);
    info.existLogin(login, id);
    if (told.isEmpty() && !told.wait(5000)) return std::nullopt;
    const QList<QVariant> arguments = told.takeFirst();
    if (arguments.at(0).toString() != login || arguments.at(1).toInt() != id) return std::nullopt;
    return arguments.at(2).toBool();
}

TEST_F(UserInfoTest, BeforeTheFirstLoginNobodyIsKnownAndNothingIsSent) {
    ConsoleTestAccess::ForgetClient();
    UserInfo info;
    EXPECT_EQ(info.name(), "Undefined");
    EXPECT_EQ(info.userName(), "Undefined");
    EXPECT_EQ(info.userLogin(), "Undefined");
    EXPECT_EQ(info.userRole(), 0);
    EXPECT_EQ(info.userId(), 0);
    EXPECT_EQ(info.userNameAndRole(), kUnknown);
    EXPECT_EQ(Taken(info, "admin", 1), true) << "a doubt counts as taken";
    info.logout();
    EXPECT_EQ(server.Calls(), Calls{});
}

// The screens make their user bar before anybody has logged in, and so before the client exists.
TEST_F(UserInfoTest, AnInstanceMadeBeforeTheClientFollowsItsLogins) {
    ConsoleTestAccess::ForgetClient();
    UserInfo info;
    QSignalSpy updated(&info, &UserInfo::userInfoUpdated);

    client = ConsoleTestAccess::UseServer(server.Endpoint());
    server.SetUser(5, "petr", "Пётр Петров", 4);
    ASSERT_EQ(client->Login("petr", "pw"), QString());
    EXPECT_GE(updated.count(), 1);
    EXPECT_EQ(info.name(), "Пётр Петров");
    EXPECT_EQ(info.userLogin(), "petr");
    EXPECT_EQ(info.userId(), 5);
    EXPECT_EQ(info.userNameAndRole(), "Пётр Петров (Аудитор)");

    // The logout forgets the user at once; the screens hear of it from the event loop.
    updated.clear();
    info.logout();
    // Sent without waiting for its answer.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.Calls().back() == "logout/"; }, 5000));
    EXPECT_EQ(info.userRole(), -1);
    EXPECT_EQ(info.userNameAndRole(), kUnknown);
    ASSERT_TRUE(updated.count() > 0 || updated.wait(5000));
    EXPECT_EQ(info.name(), "");
}

// The shell returns to the login screen when the server forgets the session; it hears of it here, from
// an instance made before the first login, once per loss and never for a logout.
TEST_F(UserInfoTest, ALostSessionIsPassedOnAndALogoutIsNot) {
    ConsoleTestAccess::ForgetClient();
    UserInfo info;
    QSignalSpy lost(&info, &UserInfo::sessionLost);
    client = ConsoleTestAccess::UseServer(server.Endpoint());
    ASSERT_EQ(client->Login("admin", "pw"), QString());

    info.logout();
    QCoreApplication::processEvents();
    EXPECT_EQ(lost.count(), 0) << "a logout is no loss";

    ASSERT_EQ(client->Login("admin", "pw"), QString());
    server.HangUp();
    EXPECT_TRUE(lost.count() == 1 || lost.wait(5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(lost.count(), 1);
}

TEST_F(UserInfoTest, TheRoleNamesTheUser) {
    UserInfo info;
    struct case_t {
        int role;
        QString shown;
    };
    const std::vector<case_t> cases = {{1, "Администратор (Администратор)"},
                                       {2, "Администратор (Пользователь)"},
                                       {4, "Администратор (Аудитор)"},
                                       {3, kUnknown}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.role);
        LogIn(c.role);
        EXPECT_EQ(info.name(), "Администратор");
        EXPECT_EQ(info.userNameAndRole(), c.shown);
    }
}

// The accounts screen offers what the server's "users" page allows: the administrator edits every account
// with its login and role, any other user only the name and password of its own.
TEST_F(UserInfoTest, TheRoleSaysWhichAccountsMayBeEdited) {
    UserInfo info;
    struct case_t {
        int role;
        bool ownAccount, otherAccount, manage;
    };
    const std::vector<case_t> cases = {
        {1, true, true, true}, {4, true, false, false}, {2, true, false, false}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.role);
        LogIn(c.role);
        ASSERT_EQ(info.userId(), 1);
        EXPECT_EQ(info.mayEditAccount(1), c.ownAccount);
        EXPECT_EQ(info.mayEditAccount(2), c.otherAccount);
        EXPECT_EQ(info.mayEditAccount(-1), c.manage) << "a new account";
        EXPECT_EQ(info.mayManageAccounts(), c.manage);
    }
    // After a logout the role is -1 and the user id too: no account, a new one least of all.
    info.logout();
    EXPECT_EQ(info.userRole(), -1);
    EXPECT_FALSE(info.mayEditAccount(1)) << "nobody is logged in";
    EXPECT_FALSE(info.mayEditAccount(-1)) << "nobody is logged in";
    EXPECT_FALSE(info.mayManageAccounts());
}

TEST_F(UserInfoTest, ALoginIsFreeOnlyWhenTheServerSaysSo) {
    LogIn(1);
    UserInfo info;
    struct case_t {
        const char* what;
        std::optional<QJsonObject> answer;  // none: the server closes the connection
        bool taken;
    };
    const std::vector<case_t> cases = {
        {"free", QJsonObject{{"success", true}, {"exist", false}}, false},
        {"taken", QJsonObject{{"success", true}, {"exist", true}}, true},
        {"no exist key", QJsonObject{{"success", true}}, true},
        {"refused", QJsonObject{{"success", false}, {"error", "Internal error."}}, true},
        {"server gone", std::nullopt, true},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        LogIn(1);
        server.OnRequest([&c](const FakeServer::request_t& request) -> std::optional<FakeServer::reply_t> {
            if (request.page != "users") return std::nullopt;
            if (!c.answer) return FakeServer::reply_t{{}, true};
            return FakeServer::Reply(*c.answer);
        });
        EXPECT_EQ(Taken(info, "Пётр", 7), c.taken);
        const FakeServer::request_t request = server.Requests().front();
        EXPECT_EQ(request.page + "/" + request.action, "users/exist");
        EXPECT_EQ(request.data, (QJsonObject{{"login", "Пётр"}, {"id", 7}}));
    }
}

}  // namespace
