/*
 * Drives RequestRouter directly, with no socket, over a real database that each test fills with
 * its own users, stub page handlers and a lock-out clock the fixture moves by hand. Each test
 * sends requests through Serve and waits on the reply. It then checks the JSON answer, the fields
 * the router sets on the connection context (loginUserId, user, refusedInARow) and the audit table
 * read back as text rows. Members are built in declaration order, so the database exists before
 * the journal store, dispatcher and router that are built from it.
 */
#include "request_router.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <string>
#include <vector>

#include "connected_database.h"
#include "login_lockout.h"
#include "password_hash.h"
#include "request_dispatcher.h"
#include "session_table.h"
#include "stub_pages.h"
#include "traffic_journal_store.h"

namespace {

using std::chrono::seconds;

// Every refused login answers this error, whatever was wrong with the credentials.
const QString kWrongInput = "Проверьте входные данные";
// In these tests the lock starts at the third failure and still holds 179 seconds later; at 180
// seconds it is gone.
const QString kLocked = "Attempt login is locked to 3 minutes";

// The router over a real database, with echoing page handlers and a clock the test moves.
class Router : public ::testing::Test {
  protected:
    // The lockout reads the fixture's `now` through this lambda on each call, so a test moves time
    // only by changing `now`.
    Router()
        : lockout([this] { return now; }),
          dispatcher(c.db, trafficJournal, StubPages()),
          router(c.db.Users(), c.db.Audit(), dispatcher, lockout, sessions) {}

    // The password is "pw-" followed by the login, which is what LogIn sends, and the name is
    // "Name of " followed by the login.
    qint64 AddUser(const std::string& login, int role) {
        c.files.Exec("INSERT INTO users (login, pwd, name, role) VALUES ('" + login + "', '" +
                     password_hash::Make("pw-" + Q(login)).toStdString() + "', 'Name of " + login + "', " +
                     std::to_string(role) + ")");
        // Scalar answers text, so the new row's id, looked up by its login, is parsed back into a
        // number.
        return std::stoll(c.files.Scalar("SELECT id FROM users WHERE login = '" + login + "'"));
    }

    QJsonObject Send(connection_context_t& connection, const QString& page,
                     const QString& session = QString(), const QString& action = QString(),
                     const QByteArray& data = QByteArray()) {
        // Serve hands back a reply before the answer may be ready, because passwords are verified
        // off the loop; Wait blocks until it is.
        return router.Serve(connection, {session, page, action, data}).Wait();
    }

    // A request sent by the local account `uid`.
    QJsonObject SendAs(uid_t uid, connection_context_t& connection, const QString& page,
                       const QString& session = QString(), const QString& action = QString(),
                       const QByteArray& data = QByteArray()) {
        // The peer identity lets the lock-out and the audit shares be kept per local account;
        // requests sent through Send carry none, and their lock-out rows say "uid unknown".
        const net_protocol::CommandData request{session, page, action, data, fs_identity_t{uid, uid, {}}};
        return router.Serve(connection, request).Wait();
    }

    QJsonObject Login(connection_context_t& connection, const QString& login, const QString& pwd) {
        // Login takes no session or action, only the credentials as the request's data.
        return Send(connection, "login", QString(), QString(), Credentials(login, pwd));
    }

    static QByteArray Credentials(const QString& login, const QString& pwd) {
        // Built with QJsonDocument, so the credentials are always well-formed JSON whatever
        // characters they hold.
        return QJsonDocument(QJsonObject{{"user", login}, {"pwd", pwd}}).toJson();
    }

    // Logs in with the right password; the session id.
    QString LogIn(connection_context_t& connection, const QString& login) {
        const QJsonObject answer = Login(connection, login, "pw-" + login);
        // EXPECT rather than ASSERT, so a failed login returns an empty session id and the test
        // goes on; the login is named in the failure message.
        EXPECT_TRUE(answer.value("success").toBool()) << login.toStdString();
        return answer.value("sessionId").toString();
    }

    // "code user object argument" of every audit row, oldest first.
    std::vector<std::string> Audit() {
        std::vector<std::string> rows;
        // Each row is the action code, user id, object and argument, joined by single spaces, with
        // a null object or argument as empty text. So "8 -1  " is a row with both empty.
        const std::string all = c.files.Scalar(
            "SELECT group_concat(row, '|') FROM (SELECT action || ' ' || user_id || ' ' || coalesce(object, "
            "'') || ' ' || "
            "coalesce(argument, '') AS row FROM audit ORDER BY id)");
        // A table with no rows makes group_concat answer NULL; both its text form and an empty
        // string count as no rows.
        if (all == "NULL" || all.empty()) return rows;
        size_t start = 0;
        // Splits at each bar: "a|b" pushes "a" here, and the last piece, "b", is pushed after the
        // loop.
        for (size_t bar; (bar = all.find('|', start)) != std::string::npos; start = bar + 1) {
            rows.push_back(all.substr(start, bar - start));
        }
        // The text after the last bar, or the whole text when there is no bar at all.
        rows.push_back(all.substr(start));
        return rows;
    }

    // Clears both tables, so the next check sees only the rows of the steps after it.
    void ClearAudit() { c.files.Exec("DELETE FROM audit; DELETE FROM hash_audit;"); }

    static void ExpectFailure(const QJsonObject& answer, const QString& error) {
        // Compared with an exact false, so an answer with no "success" key fails the check too.
        EXPECT_EQ(answer.value("success"), QJsonValue(false));
        EXPECT_EQ(answer.value("error").toString(), error);
    }

    // Declared first because the journal store, the dispatcher and the router are all built from
    // its database.
    ConnectedDatabase c;
    // The stub pages read no journal: it stays unconnected.
    TrafficJournalStore trafficJournal{c.db.Rules()};
    // A fixed starting point, so each lock-out time depends only on how far the test moves `now`.
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::time_point() + seconds(5000);
    LoginLockout lockout;
    SessionTable sessions;
    RequestDispatcher dispatcher;
    // Declared last, so every member passed to it is built before it.
    RequestRouter router;
};

TEST_F(Router, LoginAnswersASessionOrOneRefusalForEveryKindOfBadCredentials) {
    const qint64 admin = AddUser("admin", 1);
    connection_context_t connection;
    const QJsonObject answer = Login(connection, "admin", "pw-admin");
    EXPECT_EQ(answer.value("success"), QJsonValue(true));
    EXPECT_FALSE(answer.contains("error"));
    // A successful login answers a session id of exactly 36 characters and marks the connection
    // with the user's id.
    EXPECT_EQ(answer.value("sessionId").toString().size(), 36);
    EXPECT_EQ(connection.loginUserId, admin);
    // One audit row, naming the user's id and login.
    EXPECT_EQ(Audit(), (std::vector<std::string>{"7 " + std::to_string(admin) + " admin "}));

    // The row names the login tried, cleaned and cut as every text from a client.
    struct bad_login_t {
        const char* name;
        QByteArray data;
        std::string row;
    };
    // A failed login writes one row with user id -1. A login that can be parsed stands as the
    // object, cut to 64 characters, with a NUL replaced by U+FFFD (bytes EF BF BD). Data that is
    // not an object with string "user" and "pwd" leaves the object empty.
    const std::vector<bad_login_t> bad = {
        {"wrong password", R"({"user": "admin", "pwd": "pw-Admin"})", "8 -1 admin "},
        {"unknown user", R"({"user": "nobody", "pwd": "pw-admin"})", "8 -1 nobody "},
        {"a login of 100 characters", "{\"user\": \"" + QByteArray(100, 'x') + "\", \"pwd\": \"p\"}",
         "8 -1 " + std::string(64, 'x') + " "},
        {"a login with a NUL", R"({"user": "ad\u0000min", "pwd": "pw-admin"})", "8 -1 ad\xEF\xBF\xBDmin "},
        {"not JSON", "user=admin&pwd=pw-admin", "8 -1  "},
        {"an array", R"(["admin", "pw-admin"])", "8 -1  "},
        {"no password", R"({"user": "admin"})", "8 -1  "},
        {"user is a number", R"({"user": 1, "pwd": "pw-admin"})", "8 -1  "},
        {"password is null", R"({"user": "admin", "pwd": null})", "8 -1  "},
        {"empty data", "", "8 -1  "},
        // Read as no JSON at all, whatever a parser that takes the last value would make of it.
        {"the password repeated", R"({"user": "admin", "pwd": "wrong", "pwd": "pw-admin"})", "8 -1  "},
        {"a key repeated with an array first", R"({"user": "admin", "pwd": "pw-admin", "x": [1], "x": {}})",
         "8 -1  "},
    };
    // This loop variable `c` hides the fixture's database member; the helpers called here still
    // reach the fixture's member through `this`.
    for (const bad_login_t& c : bad) {
        SCOPED_TRACE(c.name);
        ClearAudit();
        // A fresh connection for each case, so loginUserId can be checked as still -1 after the
        // refusal.
        connection_context_t other;
        ExpectFailure(Send(other, "login", QString(), QString(), c.data), kWrongInput);
        EXPECT_EQ(other.loginUserId, -1);
        EXPECT_EQ(Audit(), (std::vector<std::string>{c.row}));
        LogIn(other, "admin");  // keeps the lock-out away
    }
}

// The failed logins x, y and admin come from connections that carry no peer identity, and they add
// up to one lock-out even though they name three different logins.
TEST_F(Router, ThreeFailuresLockEveryConnectionOfTheAccountUntilThreeMinutesHavePassed) {
    const qint64 admin = AddUser("admin", 1);
    for (const char* login : {"x", "y", "admin"}) {
        connection_context_t connection;
        ExpectFailure(Login(connection, login, "wrong"), kWrongInput);
    }
    EXPECT_EQ(Audit(),
              (std::vector<std::string>{"8 -1 x ", "8 -1 y ", "8 -1 admin ", "38 -1 Система uid unknown"}));
    ClearAudit();

    connection_context_t connection;
    // While locked, even the right password is refused with the lock-out error.
    ExpectFailure(Login(connection, "admin", "pw-admin"), kLocked);
    now += seconds(179);
    ExpectFailure(Login(connection, "admin", "pw-admin"), kLocked);
    // A login refused during the lock writes a row with an empty object and the lock-out message
    // as its argument.
    EXPECT_EQ(Audit(),
              (std::vector<std::string>{"8 -1  " + kLocked.toStdString(), "8 -1  " + kLocked.toStdString()}));
    ClearAudit();

    // 179 + 1 = 180 seconds after the lock. The first login after it writes the unlock row before
    // its own login row.
    now += seconds(1);
    LogIn(connection, "admin");
    EXPECT_EQ(Audit(), (std::vector<std::string>{"39 -1 Система uid unknown",
                                                 "7 " + std::to_string(admin) + " admin "}));
}

// Passwords are verified off the loop, but the logins of one local account one after the other: guesses
// sent at once on many connections are counted one by one, and the lock-out stops them at the third.
TEST_F(Router, GuessesSentAtOnceOnManyConnectionsAreCountedOneByOne) {
    AddUser("admin", 1);
    // All six requests are sent before any reply is waited on, so their verifications run at the
    // same time; all six come from local account 65534.
    std::vector<connection_context_t> connections(6);
    std::vector<request_reply_t> replies;
    for (connection_context_t& connection : connections) {
        const net_protocol::CommandData request{"", "login", "", Credentials("admin", "guess"),
                                                fs_identity_t{65534, 65534, {}}};
        replies.push_back(router.Serve(connection, request));
    }
    std::vector<QString> errors;
    for (const request_reply_t& reply : replies) errors.push_back(reply.Wait().value("error").toString());
    // Replies are read in the order they were sent. The first three are counted as wrong guesses
    // and the last three meet the lock.
    EXPECT_EQ(errors,
              (std::vector<QString>{kWrongInput, kWrongInput, kWrongInput, kLocked, kLocked, kLocked}));
}

TEST_F(Router, AStrangersBadLoginsLockOnlyTheStrangersAccount) {
    const qint64 admin = AddUser("admin", 1);
    connection_context_t stranger, console;
    // Three wrong passwords, then a fourth during the lock: the fourth writes the lock row again
    // with ": admin" and a lock-out refusal row.
    for (int attempt = 0; attempt < 4; ++attempt)
        SendAs(65534, stranger, "login", "", "", Credentials("admin", "x"));
    ExpectFailure(SendAs(65534, stranger, "login", "", "", Credentials("admin", "pw-admin")), kLocked);
    const std::string locked = "38 -1 Система uid 65534";
    EXPECT_EQ(Audit(), (std::vector<std::string>{"8 -1 admin ", "8 -1 admin ", "8 -1 admin ", locked,
                                                 locked + ": admin", "8 -1  " + kLocked.toStdString(),
                                                 "8 -1  " + kLocked.toStdString()}));

    // Another local account, 1000, logs in as admin at once: the lock holds only for 65534.
    const QJsonObject answer = SendAs(1000, console, "login", "", "", Credentials("admin", "pw-admin"));
    EXPECT_EQ(answer.value("success"), QJsonValue(true));
    EXPECT_EQ(console.loginUserId, admin);
}

// Two guesses at admin, then a successful login as mallory on the same connection, then a third
// guess at admin. Mallory's login does not reset admin's count, so the third guess locks admin.
TEST_F(Router, GuessesAtTheAdministratorBetweenOwnLoginsLockTheAdministratorOnly) {
    AddUser("admin", 1);
    AddUser("mallory", 2);
    connection_context_t connection;
    ExpectFailure(Login(connection, "admin", "guess-1"), kWrongInput);
    ExpectFailure(Login(connection, "admin", "guess-2"), kWrongInput);
    LogIn(connection, "mallory");
    ClearAudit();
    ExpectFailure(Login(connection, "admin", "guess-3"), kWrongInput);
    EXPECT_EQ(Audit(), (std::vector<std::string>{"8 -1 admin ", "38 -1 Система uid unknown: admin"}));

    ExpectFailure(Login(connection, "admin", "pw-admin"), kLocked);
    // Mallory can still log in while admin is locked.
    LogIn(connection, "mallory");
    now += seconds(180);
    ClearAudit();
    LogIn(connection, "admin");
    // Only the first row is checked: the unlock row that names admin.
    EXPECT_EQ(Audit().front(), "39 -1 Система uid unknown: admin");
}

TEST_F(Router, OneSessionPerUserSharedByItsLogins) {
    AddUser("admin", 1);
    AddUser("audit", 4);
    connection_context_t first, second, third;
    const QString session = LogIn(first, "admin");
    // A second login of the same user answers the same session id; another user gets a different
    // one.
    EXPECT_EQ(LogIn(second, "admin"), session);
    EXPECT_NE(LogIn(third, "audit"), session);
}

TEST_F(Router, UserinfoAnswersTheUsersCurrentRecord) {
    const qint64 id = AddUser("audit", 4);
    connection_context_t connection;
    const QString session = LogIn(connection, "audit");
    // The answer is built from the user's row in the database, and the connection's `user` is
    // filled in as well.
    const QJsonObject answer = Send(connection, "userinfo", session);
    EXPECT_EQ(
        answer,
        QJsonObject(
            {{"success", true}, {"uid", id}, {"login", "audit"}, {"name", "Name of audit"}, {"role", 4}}));
    EXPECT_EQ(connection.user.id, id);

    // A rename keeps the session; a new role counts from the next request on.
    c.files.Exec("UPDATE users SET login = 'auditor', role = 1 WHERE id = " + std::to_string(id));
    const QJsonObject renamed = Send(connection, "userinfo", session);
    EXPECT_EQ(renamed.value("login").toString(), "auditor");
    EXPECT_EQ(renamed.value("role").toInt(), 1);
}

TEST_F(Router, DemotionAndDeletionTakeEffectAtOnce) {
    const qint64 id = AddUser("boss", 1);
    AddUser("admin", 1);
    connection_context_t connection;
    const QString session = LogIn(connection, "boss");
    // Role 1 may call "users" "add" through the stub page.
    EXPECT_EQ(Send(connection, "users", session, "add").value("success"), QJsonValue(true));

    c.files.Exec("UPDATE users SET role = 2 WHERE id = " + std::to_string(id));
    ClearAudit();
    // After the change to role 2, the same session is refused, with a row naming the user and the
    // page and action.
    ExpectFailure(Send(connection, "users", session, "add"), "Permission denied");
    EXPECT_EQ(Audit(),
              (std::vector<std::string>{"29 " + std::to_string(id) + " boss Permission denied: users add"}));

    c.files.Exec("DELETE FROM users WHERE id = " + std::to_string(id));
    ClearAudit();
    // Once the user's row is gone, the session is refused. The audit row holds the user's id as
    // its object and -1 as its user.
    ExpectFailure(Send(connection, "userinfo", session), "Permission denied");
    EXPECT_EQ(Audit(), (std::vector<std::string>{"8 -1 " + std::to_string(id) + " Permission denied"}));
}

TEST_F(Router, ASessionActsOnlyOnTheConnectionWhereItsUserLoggedIn) {
    AddUser("admin", 1);
    AddUser("audit", 4);
    connection_context_t adminConnection, anonymous, auditor;
    const QString session = LogIn(adminConnection, "admin");
    LogIn(auditor, "audit");
    ClearAudit();
    // The admin's session is tried from a connection that never logged in (uid 2001) and from the
    // auditor's own connection (uid 2002). Both are refused on all three pages, so six rows.
    for (auto [uid, connection] : {std::pair{2001u, &anonymous}, std::pair{2002u, &auditor}}) {
        for (const char* page : {"userinfo", "logout", "settings"}) {
            SCOPED_TRACE(page);
            ExpectFailure(SendAs(uid, *connection, page, session, "main_get"), "Permission denied");
        }
    }
    // The valid session's id stays out of the journal: its user's login stands there.
    EXPECT_EQ(Audit(), std::vector<std::string>(6, "8 -1 admin Permission denied"));
    // A refused connection gets no user.
    EXPECT_EQ(anonymous.user.id, -1);
    // The session itself is untouched.
    EXPECT_EQ(Send(adminConnection, "userinfo", session).value("success"), QJsonValue(true));
}

TEST_F(Router, UnknownSessionsAreRefusedAndAuditedWithAtMost64Characters) {
    connection_context_t connection;
    const QString longSession(200, 'x');
    // Empty, made-up and 200-character sessions are all refused.
    for (const QString& session : {QString(), QString("made-up"), longSession}) {
        ExpectFailure(Send(connection, "userinfo", session), "Permission denied");
    }
    // Page names are compared exactly: this is not the login.
    ExpectFailure(Send(connection, "LOGIN", QString(), QString(), R"({"user": "a", "pwd": "b"})"),
                  "Permission denied");
    const std::vector<std::string> audit = Audit();
    // Four rows: the three sessions and the "LOGIN" request, whose row is not checked further.
    ASSERT_EQ(audit.size(), 4u);
    EXPECT_EQ(audit[0], "8 -1  Permission denied");
    EXPECT_EQ(audit[1], "8 -1 made-up Permission denied");
    // The 200-character session stands in the row cut to its first 64 characters.
    EXPECT_EQ(audit[2], "8 -1 " + std::string(64, 'x') + " Permission denied");
}

TEST_F(Router, RefusalsOfOneAccountAreAuditedAFewAMinuteAndThenCounted) {
    const qint64 user = AddUser("user", 2);
    connection_context_t stranger, other, console;
    // Account 1000 logs in on the console. Every step below comes from one of three accounts:
    // 65534, 1000 or 1001.
    const QString session = LogIn(console, "user");
    ClearAudit();
    // Every kind of refusal draws on the same share of its account: unknown sessions, the role table
    // and logins during a lock-out.
    for (int i = 0; i < 100; ++i)
        ExpectFailure(SendAs(65534, stranger, "userinfo", "made-up"), "Permission denied");
    // Wrong logins are not refusals: all three are audited even after 65534's share is used up,
    // and so is the lock row they cause.
    for (int i = 0; i < 3; ++i) SendAs(65534, stranger, "login", "", "", Credentials("user", "x"));
    // This locked login is a refusal past 65534's share: it is counted, and no refusal row is
    // written for it.
    ExpectFailure(SendAs(65534, stranger, "login", "", "", Credentials("user", "pw-user")), kLocked);
    // Account 1000 and then account 1001 each have a share of their own, so each of their refusals
    // gets a row.
    ExpectFailure(SendAs(1000, console, "users", session, "add"), "Permission denied");
    ExpectFailure(SendAs(1001, other, "userinfo", "made-up"), "Permission denied");

    const std::vector<std::string> refused(RefusalAudit::kRowsPerPeriod, "8 -1 made-up Permission denied");
    std::vector<std::string> expected = refused;
    for (const char* row : {"8 -1 user ", "8 -1 user ", "8 -1 user ", "38 -1 Система uid 65534",
                            "38 -1 Система uid 65534: user"})
        expected.push_back(row);
    expected.push_back("29 " + std::to_string(user) + " user Permission denied: users add");
    expected.push_back("8 -1 made-up Permission denied");
    EXPECT_EQ(Audit(), expected);

    // The end of the minute writes the count once; then every account has its share again.
    ClearAudit();
    // The first Flush writes the count once. The second writes nothing, as the single summary row
    // below shows.
    dispatcher.Refusals().Flush();
    dispatcher.Refusals().Flush();
    ExpectFailure(SendAs(65534, stranger, "userinfo", "again"), "Permission denied");
    // Counted for 65534: 100 made-up sessions plus 1 locked login, less the kRowsPerPeriod that
    // got rows. The "again" refusal after the flush gets a row of its own.
    EXPECT_EQ(Audit(), (std::vector<std::string>{"8 -1 uid 65534 Refused requests not audited one by one: " +
                                                     std::to_string(100 + 1 - RefusalAudit::kRowsPerPeriod),
                                                 "8 -1 again Permission denied"}));
    // Total counts every refusal, audited or not: 100 made-up sessions, the locked login, 1000's
    // "users add", 1001's made-up session and "again".
    EXPECT_EQ(dispatcher.Refusals().Total(), 100u + 1 + 1 + 1 + 1);
}

TEST_F(Router, WhatTheRequestsOfAnAccountAuditIsBoundedForThatAccountAlone) {
    const qint64 id = AddUser("user", 2);
    const std::string user = std::to_string(id);
    connection_context_t flood, console;
    // kRepeatsPerPeriod + 2 successful logins from account 1000 write only kRepeatsPerPeriod login
    // rows.
    for (int i = 0; i < RequestAudit::kRepeatsPerPeriod + 2; ++i)
        SendAs(1000, flood, "login", "", "", Credentials("user", "pw-user"));
    const std::string login = "7 " + user + " user ";
    EXPECT_EQ(Audit(), std::vector<std::string>(RequestAudit::kRepeatsPerPeriod, login));

    // The end of a connection counts against the share of its account too; root has no share to use up.
    ClearAudit();
    // The session is opened straight in the table, and the console's loginUserId is set by hand,
    // so that closing either connection counts as a logout.
    const QString session = sessions.Open(id);
    SendAs(1000, flood, "userinfo", session);
    console.loginUserId = id;
    // The console's request comes from uid 0.
    SendAs(0, console, "userinfo", session);
    // Each connection is closed kRepeatsPerPeriod + 1 times, and each close writes a logout row
    // until its account's share runs out. Account 1000 stops at kRepeatsPerPeriod, while root gets
    // all kRepeatsPerPeriod + 1: 2 × kRepeatsPerPeriod + 1 rows in all.
    for (int i = 0; i < RequestAudit::kRepeatsPerPeriod + 1; ++i) {
        router.ConnectionClosed(flood);
        router.ConnectionClosed(console);
    }
    const std::string logout = "47 " + user + " user ";
    std::vector<std::string> expected;
    for (int i = 0; i < RequestAudit::kRepeatsPerPeriod; ++i) expected.insert(expected.end(), 2, logout);
    expected.push_back(logout);
    EXPECT_EQ(Audit(), expected);

    ClearAudit();
    // The flush writes one summary per kind of event for account 1000: 2 logins and 1 logout went
    // unaudited. Root left nothing to count.
    dispatcher.Requests().Flush();
    const std::string summary = " " + user + " uid 1000 Events not audited one by one: ";
    EXPECT_EQ(Audit(), (std::vector<std::string>{"7" + summary + "2", "47" + summary + "1"}));
}

TEST_F(Router, RefusalsInARowAreCountedUntilARequestIsServed) {
    AddUser("admin", 1);
    connection_context_t connection;
    for (int i = 1; i <= 3; ++i) {
        Send(connection, "userinfo", "made-up");
        // Each refusal on the connection adds one to refusedInARow.
        EXPECT_EQ(connection.refusedInARow, i);
    }
    // Neither a failed login nor a page that does not exist is a refusal, and both end the row.
    ExpectFailure(Login(connection, "admin", "wrong"), kWrongInput);
    EXPECT_EQ(connection.refusedInARow, 0);
    Send(connection, "userinfo", "made-up");
    const QString session = LogIn(connection, "admin");
    // A successful login also ends the row.
    EXPECT_EQ(connection.refusedInARow, 0);
    Send(connection, "userinfo", "made-up");
    // "Page not found" is not a refusal either: the count goes back to 0.
    ExpectFailure(Send(connection, "protocols", session, "list"), "Page not found");
    EXPECT_EQ(connection.refusedInARow, 0);
}

TEST_F(Router, EmptyPageNameIsRefusedWithoutAnEvent) {
    connection_context_t connection;
    // An empty page name is answered before anything is audited.
    ExpectFailure(Send(connection, ""), "Wrong size of page name");
    EXPECT_TRUE(Audit().empty());
}

TEST_F(Router, EachEndOfASessionOrOfAConnectionUsingItIsAuditedOnce) {
    const qint64 id = AddUser("admin", 1);
    const std::string logout = "47 " + std::to_string(id) + " admin ";
    connection_context_t connection, second, idle;
    const QString session = LogIn(connection, "admin");
    LogIn(second, "admin");
    // The second connection logs in as the same user, so it shares the session, and it uses it
    // once.
    Send(second, "userinfo", session);
    ClearAudit();
    // A logout answers only success.
    EXPECT_EQ(Send(connection, "logout", session), QJsonObject({{"success", true}}));
    ExpectFailure(Send(connection, "userinfo", session), "Permission denied");
    // The logout ended the session for both connections: their ends add nothing.
    router.ConnectionClosed(connection);
    router.ConnectionClosed(second);
    router.ConnectionClosed(idle);
    EXPECT_EQ(Audit(),
              (std::vector<std::string>{logout, "8 -1 " + session.toStdString() + " Permission denied"}));

    // The next login opens a new session; a connection that used it and closes without a logout ends it
    // for that connection.
    ClearAudit();
    connection_context_t third;
    const QString next = LogIn(third, "admin");
    EXPECT_NE(next, session);
    Send(third, "userinfo", next);
    router.ConnectionClosed(third);
    // The login row and then one logout row, written when `third` closes.
    EXPECT_EQ(Audit(), (std::vector<std::string>{"7 " + std::to_string(id) + " admin ", logout}));
}

TEST_F(Router, OtherPagesReachTheirHandlerWithTheCurrentUser) {
    const qint64 id = AddUser("audit", 4);
    connection_context_t connection;
    const QString session = LogIn(connection, "audit");
    // The stub page echoes the user's id and role, the action and the data parsed as an object.
    const QJsonObject answer = Send(connection, "journal", session, "list", R"({"limit": 5})");
    EXPECT_EQ(answer, QJsonObject({{"success", true},
                                   {"uid", id},
                                   {"role", 4},
                                   {"action", "list"},
                                   {"data", QJsonObject{{"limit", 5}}}}));
    // Data that is no JSON object, or one that repeats a key, reaches the page as an empty object.
    for (const QByteArray& data :
         {QByteArray("limit=5"), QByteArray(R"({"limit": [5], "limit": {"a": 6}})")}) {
        SCOPED_TRACE(data.toStdString());
        EXPECT_EQ(Send(connection, "journal", session, "list", data).value("data"),
                  QJsonValue(QJsonObject()));
    }
    // No handler is registered for "protocols".
    ExpectFailure(Send(connection, "protocols", session, "list"), "Page not found");
    // A handler that throws is answered, and the connection goes on.
    ExpectFailure(Send(connection, "rules", session, "list"), "Internal error");
    ExpectFailure(Send(connection, "rules", session, "edit"), "Internal error");
    EXPECT_EQ(Send(connection, "userinfo", session).value("success"), QJsonValue(true));
}

TEST(RouterOnABrokenDatabase, AFailedLookUpIsAFailedLoginAndAnythingElseAnInternalError) {
    // Every look-up on this database fails, so the router's error paths are the only ones reached.
    DbConnection broken;  // never connected: every operation throws
    LoginLockout lockout;
    SessionTable sessions;
    TrafficJournalStore trafficJournal(broken.Rules());
    RequestDispatcher dispatcher(broken, trafficJournal, StubPages());
    RequestRouter router(broken.Users(), broken.Audit(), dispatcher, lockout, sessions);

    connection_context_t connection;
    const QJsonObject login =
        router.Serve(connection, {"", "login", "", R"({"user": "a", "pwd": "b"})"}).Wait();
    // A failed user look-up answers the same error as bad credentials.
    EXPECT_EQ(login.value("error").toString(), kWrongInput);

    // The connection is marked as logged in and a session is opened in the table by hand, so the
    // request gets past the session check to the database.
    connection.loginUserId = 7;
    const QString session = sessions.Open(7);
    const QJsonObject other = router.Serve(connection, {session, "userinfo", "", ""}).Wait();
    // The answer holds only the two keys.
    EXPECT_EQ(other, QJsonObject({{"success", false}, {"error", "Internal error"}}));
}

}  // namespace
