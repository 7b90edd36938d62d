/*
 * Tests server_call::Post against the fake server. Each posted request is expected to reach its
 * callback exactly once, and never before Post returns. Its result is one of three outcomes, done,
 * refused or lost, together with the text to show, and the client's login state is checked after
 * each. Answering builds the scripts the fake server runs, and Posted turns the asynchronous post
 * into an optional result by running the Qt event loop until the callback fires.
 */
#include "server_call.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QObject>
#include <QTest>
#include <optional>
#include <string>
#include <vector>

#include "console_test.h"
#include "gate.h"

namespace {

using Calls = std::vector<std::string>;
using Outcome = server_answer_t::Outcome;

// Upper bound for every event-loop wait here. A case that times out shows up as an empty result
// rather than hanging the test.
constexpr int kWaitMs = 5000;
// The refusal body that both the refused page and, in the forgotten-session case, the userinfo
// question answer with.
const QJsonObject kDenied{{"success", false}, {"error", "Permission denied"}};

// Answers page "rules" with `reply`, and "userinfo" with `userinfo` when there is one.
FakeServer::script_t Answering(const FakeServer::reply_t& reply,
                               const std::optional<QJsonObject>& userinfo = std::nullopt) {
    // The reply and userinfo are captured by value because the script is stored in the server and
    // runs after Answering has returned. Pages other than these two get no reply from this script.
    return [reply, userinfo](const FakeServer::request_t& request) -> std::optional<FakeServer::reply_t> {
        if (request.page == "rules") return reply;
        if (request.page == "userinfo" && userinfo) return FakeServer::Reply(*userinfo);
        return std::nullopt;
    };
}

// The outcome of one posted request, once it came.
std::optional<server_answer_t> Posted(QObject& context, const QString& page, const QJsonObject& data) {
    std::optional<server_answer_t> outcome;
    // The callback only records the answer. Whether it came is decided by the check below and the
    // wait after it.
    server_call::Post(&context, "FillData", page, "list", data,
                      [&outcome](const server_answer_t& answer) { outcome = answer; });
    // Never from inside the call.
    if (outcome) return std::nullopt;
    // qWaitFor keeps processing events for up to kWaitMs. A timeout yields nullopt, which the
    // callers' ASSERT_TRUE turns into a failure.
    return QTest::qWaitFor([&] { return outcome.has_value(); }, kWaitMs) ? outcome : std::nullopt;
}

using ServerCallTest = ConsoleTest;

// What an operation may still send after a failure rests on the outcome: a refusal keeps the session, a
// dropped connection does not. A session that the server has forgotten shows as a refusal first; the
// question that follows it ends the session.
TEST_F(ServerCallTest, EachAnswerComesToOneOutcomeWithTheTextToShow) {
    // A reply that carries no answer and only closes the connection.
    FakeServer::reply_t hangUp;
    hangUp.hangUp = true;
    struct case_t {
        const char* what;
        FakeServer::script_t script;
        Outcome outcome;
        QString error;
        bool loggedIn;
    };
    // The two "Permission denied" cases differ only in the userinfo answer. When userinfo is
    // refused as well, the client drops its session, so loggedIn is false even though the outcome
    // is still a refusal.
    const std::vector<case_t> cases = {
        {"done", Answering(FakeServer::Reply({{"success", true}, {"rules", QJsonArray()}})), Outcome::kDone,
         "", true},
        {"refused", Answering(FakeServer::Reply({{"success", false}, {"error", "Wrong json params."}})),
         Outcome::kRefused, "Wrong json params.", true},
        {"refused without a text", Answering(FakeServer::Reply({{"success", false}})), Outcome::kRefused,
         server_call::kUnreadableAnswer, true},
        {"refused for the role", Answering(FakeServer::Reply(kDenied)), Outcome::kRefused,
         "Permission denied", true},
        {"the session forgotten by the server", Answering(FakeServer::Reply(kDenied), kDenied),
         Outcome::kRefused, "Permission denied", false},
        {"the server hangs up", Answering(hangUp), Outcome::kLost, "Server not responded", false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        // Cases that end the session leave the client logged out, so the next case logs in again
        // first.
        if (!client->IsLoggedIn()) LogIn();
        server.OnRequest(c.script);
        QObject context;
        const std::optional<server_answer_t> sent = Posted(context, "rules", {{"fwmode", 1}});
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->outcome, c.outcome);
        EXPECT_EQ(sent->Done(), c.outcome == Outcome::kDone);
        EXPECT_EQ(sent->Lost(), c.outcome == Outcome::kLost);
        EXPECT_EQ(sent->error, c.error);
        // Polled rather than checked once, because the logout after a refusal waits for the
        // userinfo question that follows the answer.
        EXPECT_TRUE(QTest::qWaitFor([&] { return client->IsLoggedIn() == c.loggedIn; }, kWaitMs));
        // The script is cleared before the next case logs in. Otherwise the forgotten-session
        // script would also refuse that login's userinfo question.
        server.OnRequest({});
        // Request 0 is the rules request, so the data reaches the server exactly as posted.
        EXPECT_EQ(server.Requests().at(0).data, (QJsonObject{{"fwmode", 1}}));
        server.ClearRequests();
    }
}

// The endpoint's answer wait is set to a value that runs out, and the gate holds the server's
// handler for "rules" past it. The client gives up first and reports "Server not responded", but
// as a refusal that keeps the session.
TEST_F(ServerCallTest, AnAnswerTooLateIsARefusalAndTheSessionStays) {
    FakeServer fresh;
    server_endpoint_t endpoint = fresh.Endpoint();
    endpoint.answerWaitMs = FakeServer::kAnswerWaitToRunOutMs;
    // The shared client is replaced by one bound to this fresh server, so the shortened wait
    // applies only here.
    client = ConsoleTestAccess::UseServer(endpoint);
    ASSERT_EQ(client->Login("admin", "pw"), QString());
    Gate gate;
    fresh.OnRequest([&](const FakeServer::request_t& request) -> std::optional<FakeServer::reply_t> {
        if (request.page == "rules") gate.Wait();
        return std::nullopt;
    });
    QObject context;
    const std::optional<server_answer_t> sent = Posted(context, "rules", {});
    // Opened only after the result is in, which releases the blocked server handler so the fake
    // server can finish.
    gate.Open();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->outcome, Outcome::kRefused);
    EXPECT_EQ(sent->error, "Server not responded");
    EXPECT_TRUE(client->IsLoggedIn());
}

// With no client instance, Post still answers through the callback, as a loss with an empty
// answer, and the server sees no call at all.
TEST_F(ServerCallTest, BeforeTheFirstLoginNothingIsSent) {
    ConsoleTestAccess::ForgetClient();
    QObject context;
    const std::optional<server_answer_t> sent = Posted(context, "rules", {});
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->outcome, Outcome::kLost);
    EXPECT_EQ(sent->error, "Not connected to server");
    EXPECT_EQ(sent->answer, QJsonObject());
    EXPECT_EQ(server.Calls(), Calls{});
}

}  // namespace
