// Requests posted without waiting (WrapTcpClient::PostQuery over TcpClient::PostRequest) on the one
// connection that the blocking requests use too.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "console_test.h"
#include "gate.h"
#include "held_thread_pool.h"
#include "wrap_tcp_client.h"

namespace {

using namespace std::chrono_literals;
using Calls = std::vector<std::string>;

// The upper bound for each qWaitFor. It keeps processing events while it waits, so queued handlers
// get to run.
constexpr int kWaitMs = 5000;

struct outcome_t {
    QJsonObject answer;
    QString error;
};

// What one posted request was answered, once it was.
struct Posted {
    // Stays empty until the handler runs, and Wait polls it.
    std::optional<outcome_t> outcome;
    // Counts handler runs, so a test can check that a handler ran exactly once or not at all.
    int calls = 0;

    // The handler captures this, so the Posted must outlive the request's answer or its drop.
    TcpClient::answer_handler_t Handler() {
        return [this](const QJsonObject& answer, const QString& error) {
            outcome = outcome_t{answer, error};
            ++calls;
        };
    }
    // True once an outcome came within kWaitMs, false when the wait runs out.
    bool Wait() {
        return QTest::qWaitFor([this] { return outcome.has_value(); }, kWaitMs);
    }
};

// Every request of page "echo" is answered with its own action.
std::optional<FakeServer::reply_t> Echo(const FakeServer::request_t& request) {
    // Requests for other pages fall through to the fake server's own answers.
    if (request.page != "echo") return std::nullopt;
    // Echoing the action lets a test tell which request an answer belongs to.
    return FakeServer::Reply({{"success", true}, {"action", QString::fromStdString(request.action)}});
}

QJsonObject Echoed(const char* action) {
    return {{"success", true}, {"action", action}};
}

// Polls the server's "page/action" log until call appears, so a test knows a request has left the
// client before it acts on it.
bool Received(const FakeServer& server, const std::string& call) {
    return QTest::qWaitFor(
        [&] {
            const Calls calls = server.Calls();
            return std::find(calls.begin(), calls.end(), call) != calls.end();
        },
        kWaitMs);
}

using PostedQueryTest = ConsoleTest;

TEST_F(PostedQueryTest, TheCallReturnsAtOnceAndTheWindowGoesOnUntilTheAnswerComes) {
    LogIn();
    Gate gate;
    // Only applications is held. Requests for other pages are answered at once.
    server.OnRequest([&](const FakeServer::request_t& request) -> std::optional<FakeServer::reply_t> {
        if (request.page == "applications") gate.Wait();
        return FakeServer::Reply({{"success", true}, {"apps", QJsonArray()}});
    });
    QObject context;
    Posted posted;
    client->PostQuery("applications", "list", QJsonObject(), &context, posted.Handler());
    // Checked straight after the call, so a handler run from inside PostQuery would show here.
    EXPECT_EQ(posted.calls, 0);
    ASSERT_TRUE(Received(server, "applications/list"));

    // The event loop runs while the server works: a timer of the window fires.
    bool ticked = false;
    // The timer fires while applications is still held, which shows the pending request does not
    // block the event loop.
    QTimer::singleShot(10, [&] { ticked = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticked; }, kWaitMs));
    EXPECT_EQ(posted.calls, 0);

    gate.Open();
    ASSERT_TRUE(posted.Wait());
    EXPECT_EQ(posted.outcome->answer, (QJsonObject{{"success", true}, {"apps", QJsonArray()}}));
    EXPECT_EQ(posted.outcome->error, QString());
    EXPECT_EQ(posted.calls, 1);
    // The posted request carries the session that LogIn obtained.
    EXPECT_EQ(server.Requests().back().session, FakeServer::kSessionId);
}

TEST_F(PostedQueryTest, PostedRequestsGoOneAtATimeInTurnAndEachGetsItsOwnAnswer) {
    LogIn();
    server.OnRequest(Echo);
    QObject context;
    Posted first, second, third;
    client->PostQuery("echo", "first", QJsonObject(), &context, first.Handler());
    client->PostQuery("echo", "second", QJsonObject(), &context, second.Handler());
    client->PostQuery("echo", "third", QJsonObject(), &context, third.Handler());
    // Only the third is waited for. The checks below read the first two outcomes directly, so they
    // rely on answers being handed on in the order posted.
    ASSERT_TRUE(third.Wait());
    // The server saw the requests in post order, and each answer echoes its action, so any mix-up
    // would show.
    EXPECT_EQ(server.Calls(), (Calls{"echo/first", "echo/second", "echo/third"}));
    EXPECT_EQ(first.outcome->answer, Echoed("first"));
    EXPECT_EQ(second.outcome->answer, Echoed("second"));
    EXPECT_EQ(third.outcome->answer, Echoed("third"));
}

// An answer is parsed off the window's thread (the audit journal's is 5 MB of text): the next request goes
// out meanwhile, and the answers still come to their requests in the order these were posted.
TEST_F(PostedQueryTest, AnswersAreParsedOffTheWindowsThreadAndComeInTurn) {
    LogIn();
    server.OnRequest(Echo);
    QObject context;
    std::vector<QJsonObject> handed;
    // keep records the order in which answers are handed on, whatever thread parsed them.
    const TcpClient::answer_handler_t keep = [&](const QJsonObject& answer, const QString&) {
        handed.push_back(answer);
    };
    // While the pool is held, the test expects no answer to be handed on, even after both have
    // been read off the connection.
    HeldThreadPool pool;
    ASSERT_TRUE(pool.Held());
    client->PostQuery("echo", "first", QJsonObject(), &context, keep);
    client->PostQuery("echo", "second", QJsonObject(), &context, keep);
    // The second goes out once the first's answer is read off the connection.
    ASSERT_TRUE(Received(server, "echo/second"));
    EXPECT_TRUE(handed.empty()) << "an answer was parsed on the window's thread";

    // Releasing the pool lets parsing finish, and both answers must then arrive in post order.
    pool.LetGo();
    ASSERT_TRUE(QTest::qWaitFor([&] { return handed.size() == 2; }, kWaitMs));
    EXPECT_EQ(handed, (std::vector<QJsonObject>{Echoed("first"), Echoed("second")}));
}

// The server answers in order: a request that waits must first take the answer in flight off the
// connection, or it would read it as its own.
TEST_F(PostedQueryTest, ABlockingRequestFirstReadsTheAnswerInFlight) {
    LogIn();
    Gate gate;
    server.OnRequest([&](const FakeServer::request_t& request) {
        if (request.action == "slow") gate.Wait();
        return Echo(request);
    });
    QObject context;
    Posted posted;
    client->PostQuery("echo", "slow", QJsonObject(), &context, posted.Handler());
    ASSERT_TRUE(Received(server, "echo/slow"));

    // The gate opens 200 ms later, so ExecuteQuery starts while the slow answer is still in flight
    // and must take it off the connection first.
    std::thread opener([&] {
        std::this_thread::sleep_for(200ms);
        gate.Open();
    });
    QString error;
    const QJsonObject blocking = client->ExecuteQuery("echo", "quick", QJsonObject(), error);
    opener.join();
    EXPECT_EQ(blocking, Echoed("quick"));
    // The slow answer was read during the blocking call, but its handler waits for the event loop,
    // which posted.Wait then runs.
    EXPECT_EQ(posted.calls, 0) << "handed on from the event loop, never from inside a request";
    ASSERT_TRUE(posted.Wait());
    EXPECT_EQ(posted.outcome->answer, Echoed("slow"));
    EXPECT_EQ(server.Calls(), (Calls{"echo/slow", "echo/quick"}));
}

// A posted request whose answer does not come within the wait fails alone: the requests after it go out
// on the same connection in the same session, and its answer, when it comes, is dropped.
TEST_F(PostedQueryTest, AnAnswerThatDoesNotComeInTimeFailsAlone) {
    // A server of its own, so the short wait applies only here and connection numbers start at 1.
    FakeServer fresh;
    server_endpoint_t endpoint = fresh.Endpoint();
    endpoint.answerWaitMs = FakeServer::kAnswerWaitToRunOutMs;
    const std::shared_ptr<WrapTcpClient> shortWaits = ConsoleTestAccess::UseServer(endpoint);
    // The login comes before the handler is set, so the fake server answers it on its own.
    ASSERT_EQ(shortWaits->Login("admin", "pw"), QString());
    Gate gate;
    fresh.OnRequest([&](const FakeServer::request_t& request) {
        if (request.action == "late") gate.Wait();
        return Echo(request);
    });
    // Counts session losses, and a timeout must cause none.
    QSignalSpy lost(shortWaits.get(), &WrapTcpClient::sessionLost);
    QObject context;
    Posted late, next, after;
    shortWaits->PostQuery("echo", "late", QJsonObject(), &context, late.Handler());
    shortWaits->PostQuery("echo", "next", QJsonObject(), &context, next.Handler());
    ASSERT_TRUE(late.Wait());
    // A timeout is reported inside the answer with empty error text, unlike the case with no
    // connection.
    EXPECT_EQ(late.outcome->answer, (QJsonObject{{"success", false}, {"error", "Server not responded"}}));
    EXPECT_EQ(late.outcome->error, QString());

    // Opening the gate releases the late answer, and next must still get its own echo.
    gate.Open();
    ASSERT_TRUE(next.Wait());
    EXPECT_EQ(next.outcome->answer, Echoed("next")) << "never the late answer";
    // A further request after the late answer was dropped checks that answers still line up with
    // their requests.
    shortWaits->PostQuery("echo", "after", QJsonObject(), &context, after.Handler());
    ASSERT_TRUE(after.Wait());
    EXPECT_EQ(after.outcome->answer, Echoed("after"));
    // The late handler ran once, for the timeout, and not again when its answer arrived.
    EXPECT_EQ(late.calls, 1);
    EXPECT_TRUE(shortWaits->IsLoggedIn());
    EXPECT_EQ(lost.count(), 0);
    const std::vector<FakeServer::request_t> requests = fresh.Requests();
    EXPECT_EQ(requests.back().connection, 1);
    EXPECT_EQ(requests.back().session, FakeServer::kSessionId);
}

TEST_F(PostedQueryTest, AConnectionThatEndsFailsWhatItCarried) {
    // A reply with no bytes that only closes the connection.
    FakeServer::reply_t hangUp;
    hangUp.hangUp = true;
    // The second case sends a 12-byte prefix of the frame and then hangs up.
    const std::vector<std::pair<const char*, FakeServer::reply_t>> cases = {
        {"the server hangs up", hangUp},
        {"half an answer, then the server hangs up",
         FakeServer::reply_t{{FakeServer::Frame(Echoed("x")).substr(0, 12)}, true}},
    };
    for (const auto& [name, reply] : cases) {
        SCOPED_TRACE(name);
        FakeServer fresh;
        const std::shared_ptr<WrapTcpClient> ended = ConsoleTestAccess::UseServer(fresh.Endpoint());
        // Only the echo request on connection 1 gets the ending reply. reply is copied because
        // C++17 cannot capture a structured binding.
        fresh.OnRequest(
            [&, reply = reply](const FakeServer::request_t& request) -> std::optional<FakeServer::reply_t> {
                if (request.page == "echo" && request.connection == 1) return reply;
                return Echo(request);
            });
        QObject context;
        Posted posted;
        ended->PostQuery("echo", "lost", QJsonObject(), &context, posted.Handler());
        ASSERT_TRUE(posted.Wait());
        EXPECT_EQ(posted.outcome->answer,
                  (QJsonObject{{"success", false}, {"error", "Server not responded"}}));

        QString error;
        // The blocking query after the failure must reconnect, as connection 2 shows.
        EXPECT_EQ(ended->ExecuteQuery("echo", "next", QJsonObject(), error), Echoed("next"));
        EXPECT_EQ(fresh.Requests().back().connection, 2);
    }
}

TEST_F(PostedQueryTest, AnEndedSessionTakesItsPostedRequestsAndTheirAnswersWithIt) {
    LogIn();
    Gate gate;
    server.OnRequest([&](const FakeServer::request_t& request) {
        if (request.action == "in-flight") gate.Wait();
        return Echo(request);
    });
    QObject context;
    Posted inFlight, waiting;
    client->PostQuery("echo", "in-flight", QJsonObject(), &context, inFlight.Handler());
    client->PostQuery("echo", "waiting", QJsonObject(), &context, waiting.Handler());
    ASSERT_TRUE(Received(server, "echo/in-flight"));

    // Logout comes while in-flight is still held, so both posted requests belong to the session
    // that ends.
    std::thread opener([&] {
        std::this_thread::sleep_for(200ms);
        gate.Open();
    });
    client->Logout();
    opener.join();
    ASSERT_TRUE(waiting.Wait());
    ASSERT_TRUE(inFlight.Wait());
    // Both requests, the one sent and the one still queued, end with an empty answer and "Session
    // ended" as error text.
    const outcome_t ended{QJsonObject(), "Session ended"};
    EXPECT_EQ(inFlight.outcome->answer, ended.answer);
    EXPECT_EQ(inFlight.outcome->error, ended.error);
    EXPECT_EQ(waiting.outcome->answer, ended.answer);
    EXPECT_EQ(waiting.outcome->error, ended.error);
    // waiting never reached the server, and logout has an empty action.
    EXPECT_EQ(server.Calls(), (Calls{"echo/in-flight", "logout/"})) << "nothing goes out in another session";
}

TEST_F(PostedQueryTest, NoConnectionIsSaidInTheErrorText) {
    // The test expects the failure in the error text with an empty answer, not in the answer as
    // with a timeout.
    server.RemovePathFile();
    QObject context;
    Posted posted;
    client->PostQuery("echo", "x", QJsonObject(), &context, posted.Handler());
    ASSERT_TRUE(posted.Wait());
    EXPECT_EQ(posted.outcome->answer, QJsonObject());
    EXPECT_EQ(posted.outcome->error, "No connection with server");
}

TEST_F(PostedQueryTest, AnswerForAnObjectThatIsGoneIsDropped) {
    LogIn();
    server.OnRequest(Echo);
    // Owned here so it can be destroyed while its request is still pending.
    auto context = std::make_unique<QObject>();
    Posted gone, kept;
    client->PostQuery("echo", "gone", QJsonObject(), context.get(), gone.Handler());
    // kept uses the client as its context, and the client lives through the whole test.
    client->PostQuery("echo", "kept", QJsonObject(), client.get(), kept.Handler());
    // Destroyed before either answer is handed on, while its request still goes out.
    context.reset();
    // Answers are handed on in turn, so once kept is answered, gone's answer has already been
    // dropped.
    ASSERT_TRUE(kept.Wait());
    EXPECT_EQ(gone.calls, 0);
    EXPECT_EQ(server.Calls(), (Calls{"echo/gone", "echo/kept"}));
}

TEST_F(PostedQueryTest, ARefusalThatUserinfoConfirmsLosesTheSession) {
    LogIn();
    const QJsonObject denied{{"success", false}, {"error", "Permission denied"}};
    // The page and the userinfo check both refuse, which the client takes as the session being
    // lost.
    server.Answer("journal", "list", denied);
    server.Answer("userinfo", "", denied);
    QSignalSpy lost(client.get(), &WrapTcpClient::sessionLost);
    QObject context;
    Posted posted;
    client->PostQuery("journal", "list", QJsonObject(), &context, posted.Handler());
    ASSERT_TRUE(posted.Wait());
    EXPECT_EQ(posted.outcome->answer, denied);
    // The signal may fire before wait begins, so a count of 1 also passes.
    EXPECT_TRUE(lost.wait(kWaitMs) || lost.count() == 1);
    EXPECT_FALSE(client->IsLoggedIn());
}

}  // namespace
