#include "server_call.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <optional>
#include <string>
#include <vector>

#include "console_test.h"

namespace {

using Calls = std::vector<std::string>;
using Outcome = server_answer_t::Outcome;

const QJsonObject kDenied{{"success", false}, {"error", "Permission denied"}};

// Answers page "rules" with `reply`, and "userinfo" with `userinfo` when there is one.
FakeServer::script_t Answering(const FakeServer::reply_t& reply,
                               const std::optional<QJsonObject>& userinfo = std::nullopt) {
    return [reply, userinfo](const FakeServer::request_t& request) -> std::optional<FakeServer::reply_t> {
        if (request.page == "rules") return reply;
        if (request.page == "userinfo" && userinfo) return FakeServer::Reply(*userinfo);
        return std::nullopt;
    };
}

using ServerCallTest = ConsoleTest;

// What an operation may still send after a failure rests on the outcome: a refusal keeps the session, a
// dropped connection or a session that the server has forgotten does not.
TEST_F(ServerCallTest, EachAnswerComesToOneOutcomeWithTheTextToShow) {
    FakeServer::reply_t hangUp;
    hangUp.hangUp = true;
    struct case_t {
        const char* what;
        FakeServer::script_t script;
        Outcome outcome;
        QString error;
        bool loggedIn;
    };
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
         Outcome::kLost, "Permission denied", false},
        {"the server hangs up", Answering(hangUp), Outcome::kLost, "Server not responded", false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        if (!client->IsLoggedIn()) LogIn();
        server.OnRequest(c.script);
        const server_answer_t sent = server_call::Send("FillData", "rules", "list", {{"fwmode", 1}});
        server.OnRequest({});
        EXPECT_EQ(sent.outcome, c.outcome);
        EXPECT_EQ(sent.Done(), c.outcome == Outcome::kDone);
        EXPECT_EQ(sent.Lost(), c.outcome == Outcome::kLost);
        EXPECT_EQ(sent.error, c.error);
        EXPECT_EQ(client->IsLoggedIn(), c.loggedIn);
        EXPECT_EQ(server.Requests().at(0).data, (QJsonObject{{"fwmode", 1}}));
        server.ClearRequests();
    }
}

TEST_F(ServerCallTest, BeforeTheFirstLoginNothingIsSent) {
    ConsoleTestAccess::ForgetClient();
    const server_answer_t sent = server_call::Send("FillData", "rules", "list", {});
    EXPECT_EQ(sent.outcome, Outcome::kLost);
    EXPECT_EQ(sent.error, "Not connected to server");
    EXPECT_EQ(sent.answer, QJsonObject());
    EXPECT_EQ(server.Calls(), Calls{});
}

}  // namespace
