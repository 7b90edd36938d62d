/*
 * Tests WrapTcpClient's session handling over a fake socket server. The cases cover login with its
 * follow-up userinfo question, logout, connection loss and its sessionLost signal, late and
 * unrequested answers, and the refusals that lead the client to ask whether its session still
 * holds. Each case either uses the fixture's shared server and client or binds a new client to a
 * fresh FakeServer through ConsoleTestAccess::UseServer. The last test checks that the client
 * refuses to connect unless the path file and its folder pass ownership and permission checks.
 */
#include "wrap_tcp_client.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "console_test.h"
#include "gate.h"

namespace {

using Calls = std::vector<std::string>;

const QJsonObject kDenied{{"success", false}, {"error", "Permission denied"}};
const QString kNotConnected = QStringLiteral("Not connected to server");
constexpr int kSignalWaitMs = 60000;

// The error text is dropped. Callers compare the returned answer object or its "error" field.
QJsonObject Query(WrapTcpClient& client, const QString& page, const QString& action) {
    QString error;
    return client.ExecuteQuery(page, action, QJsonObject(), error);
}

// The user and session are gone, and the client says so once.
void ExpectLoggedOut(WrapTcpClient& client) {
    EXPECT_FALSE(client.IsLoggedIn());
    EXPECT_EQ(client.GetUserId(), -1);
    EXPECT_EQ(client.GetRole(), -1);
    EXPECT_EQ(client.GetName(), QString());
    EXPECT_EQ(client.GetLogin(), QString());
}

using WrapTcpClientTest = ConsoleTest;

TEST_F(WrapTcpClientTest, LoginConnectsFirstAndLearnsWhoTheUserIs) {
    // With the path file gone there is no server to find, so the login fails with the
    // not-connected text instead of a server reply.
    server.RemovePathFile();
    EXPECT_EQ(client->Login("admin", "pw"), kNotConnected) << "no server yet";

    // The server comes up: the next login connects by itself.
    server.WritePathFile();
    // The fake server's userinfo answer will name user 7 with role 4, and the client's getters
    // must reflect that after login.
    server.SetUser(7, "petr", "Пётр Иванов", 4);
    QSignalSpy updated(client.get(), &WrapTcpClient::userInfoUpdated);
    EXPECT_EQ(client->Login("petr", "pw"), QString());
    EXPECT_TRUE(client->IsLoggedIn());
    EXPECT_EQ(client->GetUserId(), 7);
    EXPECT_EQ(client->GetLogin(), "petr");
    EXPECT_EQ(client->GetName(), "Пётр Иванов");
    EXPECT_EQ(client->GetRole(), 4);
    EXPECT_EQ(updated.count(), 1);
    // A login is two calls: the login itself, then userinfo.
    EXPECT_EQ(server.Calls(), (Calls{"login/", "userinfo/"}));
    // The userinfo call already carries the session the login returned.
    EXPECT_EQ(server.Requests().back().session, FakeServer::kSessionId);
}

TEST_F(WrapTcpClientTest, FailedLoginForgetsThePreviousUser) {
    LogIn(1);
    server.Answer("login", "", {{"success", false}, {"error", "Проверьте входные данные"}});
    EXPECT_EQ(client->Login("other", "wrong"), "Проверьте входные данные");
    ExpectLoggedOut(*client);
    // The failed login leaves no session, so the next request carries an empty one.
    Query(*client, "settings", "main_get");
    EXPECT_EQ(server.Requests().back().session, "");
}

TEST_F(WrapTcpClientTest, LogoutForgetsTheSessionAndSendsItOnce) {
    LogIn(2);
    QSignalSpy lost(client.get(), &WrapTcpClient::sessionLost);
    client->Logout();
    ExpectLoggedOut(*client);
    Query(*client, "settings", "main_get");
    const std::vector<FakeServer::request_t> requests = server.Requests();
    // The session is sent with the logout request, and not with anything after it.
    ASSERT_EQ(server.Calls(), (Calls{"logout/", "settings/main_get"}));
    EXPECT_EQ(requests[0].session, FakeServer::kSessionId);
    EXPECT_EQ(requests[1].session, "");
    // Lets any queued sessionLost arrive before it is counted, so a zero count is meaningful.
    QCoreApplication::processEvents();
    EXPECT_EQ(lost.count(), 0) << "a logout is no loss";
}

// However the connection ends, the session ended with it: the shell is told, and the next request goes
// out on a new connection without the old session.
TEST_F(WrapTcpClientTest, EndedConnectionLosesTheSession) {
    struct case_t {
        const char* name;
        std::function<void(FakeServer&, WrapTcpClient&)> end;
    };
    const std::vector<case_t> cases = {
        {"the server goes away while the console is idle", [](FakeServer& s, WrapTcpClient&) { s.HangUp(); }},
        {"the server answers, then goes away in the same breath",
         [](FakeServer& s, WrapTcpClient& c) {
             // The hang-up is tied to connection 1, so the reconnect on connection 2 made later in
             // the loop is served normally.
             s.OnRequest([](const FakeServer::request_t& r) -> std::optional<FakeServer::reply_t> {
                 if (r.connection != 1 || r.page != "rules") return std::nullopt;
                 FakeServer::reply_t reply = FakeServer::Reply({{"success", true}});
                 reply.hangUp = true;
                 return reply;
             });
             // The answer sent just before the hang-up still reaches the caller.
             EXPECT_EQ(Query(c, "rules", "list"), (QJsonObject{{"success", true}}));
         }},
        {"the server goes away during a request",
         [](FakeServer& s, WrapTcpClient& c) {
             s.OnRequest([](const FakeServer::request_t& r) -> std::optional<FakeServer::reply_t> {
                 // No answer bytes and a hang-up, so the query fails with "Server not responded".
                 if (r.connection == 1 && r.page == "rules") return FakeServer::reply_t{{}, true};
                 return std::nullopt;
             });
             EXPECT_EQ(Query(c, "rules", "list").value("error"), "Server not responded");
         }},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        FakeServer fresh;
        client = ConsoleTestAccess::UseServer(fresh.Endpoint());
        ASSERT_EQ(client->Login("admin", "pw"), QString());
        QSignalSpy lost(client.get(), &WrapTcpClient::sessionLost);

        c.end(fresh, *client);
        // The signal may already have been emitted while the case ran. Otherwise it is waited for.
        EXPECT_TRUE(lost.count() == 1 || lost.wait(kSignalWaitMs));
        EXPECT_EQ(lost.count(), 1);
        ExpectLoggedOut(*client);

        Query(*client, "settings", "main_get");
        // Connection 2 shows the request went out on a new connection, and with no session.
        EXPECT_EQ(fresh.Requests().back().connection, 2);
        EXPECT_EQ(fresh.Requests().back().session, "");
        EXPECT_EQ(client->Login("admin", "pw"), QString()) << "and the user can log in again";
    }
}

// An answer that comes too late is one failed request: the session and its unsaved work stay.
TEST_F(WrapTcpClientTest, ALateAnswerKeepsTheSession) {
    // The answer wait runs out while the gate holds the server's "rules" handler. After the gate
    // opens, the follow-up query is still answered over connection 1 with the original session,
    // and sessionLost is never emitted.
    FakeServer fresh;
    server_endpoint_t endpoint = fresh.Endpoint();
    endpoint.answerWaitMs = FakeServer::kAnswerWaitToRunOutMs;
    client = ConsoleTestAccess::UseServer(endpoint);
    ASSERT_EQ(client->Login("admin", "pw"), QString());
    Gate gate;
    fresh.OnRequest([&](const FakeServer::request_t& r) -> std::optional<FakeServer::reply_t> {
        if (r.page == "rules") gate.Wait();
        return std::nullopt;
    });
    QSignalSpy lost(client.get(), &WrapTcpClient::sessionLost);

    EXPECT_EQ(Query(*client, "rules", "list").value("error"), "Server not responded");
    gate.Open();
    EXPECT_EQ(Query(*client, "settings", "main_get").value("error"), "Page not found");
    QCoreApplication::processEvents();
    EXPECT_EQ(lost.count(), 0);
    EXPECT_TRUE(client->IsLoggedIn());
    EXPECT_EQ(fresh.Requests().back().connection, 1);
    EXPECT_EQ(fresh.Requests().back().session, FakeServer::kSessionId);
}

// A refusal is followed by a userinfo question, and the session is dropped only when that question
// is refused too. When the refused page is userinfo itself, no further question is asked. Without
// a session, nothing is asked.
TEST_F(WrapTcpClientTest, PermissionDeniedLosesTheSessionOnlyWhenUserinfoConfirmsIt) {
    struct case_t {
        const char* name;
        bool loggedIn;
        std::string page;
        bool userinfoDenied;
        Calls calls;
        bool lost;
    };
    const std::vector<case_t> cases = {
        {"a role refusal", true, "users", false, {"users/add", "userinfo/"}, false},
        {"a session the server no longer knows", true, "users", true, {"users/add", "userinfo/"}, true},
        {"userinfo itself refused", true, "userinfo", true, {"userinfo/add"}, true},
        {"no session to lose", false, "users", true, {"users/add"}, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        FakeServer fresh;
        client = ConsoleTestAccess::UseServer(fresh.Endpoint());
        if (c.loggedIn) {
            ASSERT_EQ(client->Login("admin", "pw"), QString());
        }
        // Drops the login calls, so Calls() starts with the refused request.
        fresh.ClearRequests();
        fresh.Answer(c.page, "add", kDenied);
        if (c.userinfoDenied) fresh.Answer("userinfo", "", kDenied);
        QSignalSpy lost(client.get(), &WrapTcpClient::sessionLost);

        EXPECT_EQ(Query(*client, QString::fromStdString(c.page), "add"), kDenied);
        // Checked right after Query returns, while only the refused call has reached the server.
        // This shows the question is sent after the answer was delivered.
        EXPECT_EQ(fresh.Calls(), Calls{c.calls.front()}) << "the question goes after the answer";
        // The question and any session loss come later, so both are polled.
        EXPECT_TRUE(QTest::qWaitFor([&] { return fresh.Calls() == c.calls; }, kSignalWaitMs));
        EXPECT_TRUE(QTest::qWaitFor([&] { return lost.count() == (c.lost ? 1 : 0); }, kSignalWaitMs));
        QCoreApplication::processEvents();
        EXPECT_EQ(lost.count(), c.lost ? 1 : 0);
        // Logged in at the end only if the case started logged in and lost nothing.
        EXPECT_EQ(client->IsLoggedIn(), c.loggedIn && !c.lost);
    }
}

// Refusals that come together are answered by one question; one that comes after its answer asks again.
TEST_F(WrapTcpClientTest, ARunOfRefusalsAsksWhetherTheSessionHoldsOnce) {
    // Three refused posts queued together produce three rules/list calls but only one userinfo
    // call, so four calls in all. A single refusal after that answer asks again.
    LogIn(2);
    server.Answer("rules", "list", kDenied);
    QSignalSpy confirmed(client.get(), &WrapTcpClient::userInfoUpdated);
    QObject context;
    int answered = 0;
    for (int i = 0; i < 3; ++i) {
        client->PostQuery("rules", "list", QJsonObject(), &context,
                          [&](const QJsonObject&, const QString&) { ++answered; });
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered == 3 && server.Calls().size() == 4; }, kSignalWaitMs));
    EXPECT_EQ(server.Calls(), (Calls{"rules/list", "rules/list", "rules/list", "userinfo/"}));
    // userInfoUpdated signals that the question was answered and the session holds.
    ASSERT_TRUE(confirmed.count() == 1 || confirmed.wait(kSignalWaitMs)) << "the session holds";

    server.ClearRequests();
    Query(*client, "rules", "list");
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.Calls().size() == 2; }, kSignalWaitMs));
    EXPECT_EQ(server.Calls(), (Calls{"rules/list", "userinfo/"}));
    EXPECT_TRUE(client->IsLoggedIn());
}

// The question's answer tells the role too: a role changed by an administrator counts at once.
TEST_F(WrapTcpClientTest, TheQuestionsAnswerRenewsTheRole) {
    LogIn(1);
    server.Answer("users", "list", kDenied);
    // The user's role on the server changes to 4. The userinfo answer after the refusal carries
    // the new role, and the client adopts it without a new login.
    server.SetUser(1, QStringLiteral("admin"), QStringLiteral("Администратор"), 4);
    QSignalSpy updated(client.get(), &WrapTcpClient::userInfoUpdated);
    Query(*client, "users", "list");
    EXPECT_TRUE(QTest::qWaitFor([&] { return client->GetRole() == 4; }, kSignalWaitMs));
    EXPECT_GE(updated.count(), 1);
    EXPECT_TRUE(client->IsLoggedIn());
}

TEST_F(WrapTcpClientTest, AnswerNobodyAskedForDropsTheConnection) {
    LogIn();
    const QJsonObject answer{{"success", true}, {"value", 1}};
    server.OnRequest([&](const FakeServer::request_t& r) -> std::optional<FakeServer::reply_t> {
        if (r.action == "main_get")
            return FakeServer::reply_t{{FakeServer::Frame(answer) + FakeServer::Frame(answer)}};
        return std::nullopt;
    });
    QSignalSpy lost(client.get(), &WrapTcpClient::sessionLost);
    EXPECT_EQ(Query(*client, "settings", "main_get"), answer);
    Query(*client, "settings", "server_get");
    // The next query reconnects, on connection 2, and the session is lost once.
    EXPECT_EQ(server.Requests().back().connection, 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(lost.count(), 1);
}

TEST_F(WrapTcpClientTest, LoginBeforeTheNewsArrivesMakesTheLossStale) {
    LogIn();
    server.OnRequest([](const FakeServer::request_t& r) -> std::optional<FakeServer::reply_t> {
        // Connection 1 hangs up on "rules", so the loss is still queued when the new login runs.
        if (r.page == "rules" && r.connection == 1) return FakeServer::reply_t{{}, true};
        return std::nullopt;
    });
    QSignalSpy lost(client.get(), &WrapTcpClient::sessionLost);
    Query(*client, "rules", "list");
    EXPECT_EQ(client->Login("admin", "pw"), QString());
    QCoreApplication::processEvents();
    // A login that completes before the loss is processed makes that loss stale, so sessionLost is
    // not emitted.
    EXPECT_EQ(lost.count(), 0);
}

TEST_F(WrapTcpClientTest, NoInstanceUntilOneIsMadeWithAName) {
    ConsoleTestAccess::ForgetClient();
    // Asked twice to show that a call with an empty name creates no instance the second call could
    // return.
    EXPECT_EQ(WrapTcpClient::GetInstance("", 25000), nullptr);
    EXPECT_EQ(WrapTcpClient::GetInstance("", 25000), nullptr);
}

// The password goes nowhere unless only the server's user can have named the socket and that user is at
// the other end.
TEST_F(WrapTcpClientTest, UntrustedServerIsNotConnectedAndGetsNothing) {
    // A uid other than the test's, given to files with chown, which needs root.
    constexpr uid_t kStranger = 4242;
    // Listens, ours and closed to others like the server, but under another name.
    FakeServer decoy;
    // arrange spoils one part of the trust setup. connects marks the one case where the client
    // does open a connection but still sends nothing.
    struct case_t {
        const char* name;
        std::function<void(FakeServer&, server_endpoint_t&)> arrange;
        bool connects = false;
        bool needsRoot = false;
    };
    const std::vector<case_t> cases = {
        {"no path file", [](FakeServer& s, server_endpoint_t&) { s.RemovePathFile(); }},
        {"path file writable by all",
         [](FakeServer& s, server_endpoint_t&) { chmod(s.PathFile().c_str(), 0666); }},
        {"path file writable by its group",
         [](FakeServer& s, server_endpoint_t&) { chmod(s.PathFile().c_str(), 0664); }},
        {"folder writable by all",
         [](FakeServer& s, server_endpoint_t&) { chmod(s.Folder().c_str(), 0777); }},
        {"path file of another user",
         [=](FakeServer& s, server_endpoint_t&) { ASSERT_EQ(chown(s.PathFile().c_str(), kStranger, 0), 0); },
         false, true},
        {"folder of another user",
         [=](FakeServer& s, server_endpoint_t&) { ASSERT_EQ(chown(s.Folder().c_str(), kStranger, 0), 0); },
         false, true},
        {"path file is a link",
         [](FakeServer& s, server_endpoint_t&) {
             // The real path file is moved beside the folder, and a symlink to it is left at the
             // expected path.
             const std::string aside = s.Folder() + "/../elsewhere";
             ASSERT_EQ(rename(s.PathFile().c_str(), aside.c_str()), 0);
             ASSERT_EQ(symlink(aside.c_str(), s.PathFile().c_str()), 0);
         }},
        {"folder reached through a link",
         [](FakeServer& s, server_endpoint_t& e) {
             const std::string link = s.Folder() + "-link";
             ASSERT_EQ(symlink(s.Folder().c_str(), link.c_str()), 0);
             // The endpoint now reaches the same folder through a symlink instead of its real
             // path.
             e.pathFile = QString::fromStdString(link + "/fw_path_socket");
         }},
        {"another socket named",
         [&](FakeServer& s, server_endpoint_t&) { s.WritePathFile(decoy.SocketPath()); }},
        {"the server runs as another user",
         [=](FakeServer& s, server_endpoint_t& e) {
             ASSERT_EQ(chown(s.PathFile().c_str(), kStranger, 0), 0);
             ASSERT_EQ(chown(s.Folder().c_str(), kStranger, 0), 0);
             // Files and folder belong to the expected owner uid, so those checks pass, but the
             // peer at the other end is still the test's user.
             e.ownerUid = kStranger;
         },
         true, true},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // Without root the chown cases cannot be set up. They are reported as failures, not
        // skipped silently.
        if (c.needsRoot && geteuid() != 0) {
            ADD_FAILURE() << "needs root to give files away";
            continue;
        }
        FakeServer fresh;
        server_endpoint_t endpoint = fresh.Endpoint();
        c.arrange(fresh, endpoint);
        client = ConsoleTestAccess::UseServer(endpoint);

        EXPECT_EQ(client->Login("admin", "pw"), kNotConnected);
        QString error;
        // ExecuteQuery reports the same refusal with its own text and an empty answer.
        EXPECT_EQ(client->ExecuteQuery("settings", "main_get", QJsonObject(), error), QJsonObject());
        EXPECT_EQ(error, "No connection with server");
        EXPECT_TRUE(fresh.Requests().empty());
        if (c.connects) {
            // Per the message, an empty result here means the connection was made and closed with
            // nothing received.
            EXPECT_EQ(fresh.WaitUntilClosed(1), std::string()) << "connected, but sent nothing";
        }
        // The decoy must not receive anything in any case, including the one where the path file
        // names its socket.
        EXPECT_TRUE(decoy.Requests().empty());
    }
}

}  // namespace
