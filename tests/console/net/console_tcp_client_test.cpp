/*
 * Checks TcpClient against FakeServer: the exact bytes of each request frame, reading an answer
 * however it is split, dropping the connection after an answer that cannot be read, keeping it
 * after a late answer or a body that is not an object, and refusals decided locally that send
 * nothing. Each test builds a client through ConsoleTestAccess and connects it with Connected
 * before use. Tests that count connections or shorten the answer wait make their own FakeServer,
 * so its connection numbers start at 1.
 */
#include "console_tcp_client.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QJsonDocument>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console_test_access.h"
#include "fake_server.h"
#include "gate.h"

namespace {

// The non-ASCII name makes each answer check UTF-8 decoding as well as framing.
const QJsonObject kAnswer{{"success", true}, {"value", 5}, {"name", "Пётр"}};
// The tests expect this answer for settings/server_get when the handler leaves the request to the
// fake server.
const QJsonObject kPageNotFound{{"success", false}, {"error", "Page not found"}};

QJsonObject Failure(const char* error) {
    return {{"success", false}, {"error", error}};
}

// A request header written out by hand: magic 0xF9B2E6C3, then the lengths, little-endian.
std::string Header(uint16_t session, uint16_t page, uint16_t action, uint32_t data) {
    // The result is 14 bytes: 4 of magic, three 2-byte lengths for session, page and action, then
    // the 4-byte body length.
    std::string header = "\xC3\xE6\xB2\xF9";
    // Each length goes low byte first, so a length of 41 is written as the bytes 41 and 0.
    for (uint16_t length : {session, page, action}) {
        header.push_back(char(length & 0xFF));
        header.push_back(char(length >> 8));
    }
    for (int i = 0; i < 4; ++i) header.push_back(char((data >> (8 * i)) & 0xFF));
    return header;
}

class TcpClientTest : public ::testing::Test {
  protected:
    // The check is EXPECT, not ASSERT, so a failed connect still lets the test go on and report
    // what the call then does.
    std::unique_ptr<TcpClient> Connected(const server_endpoint_t& endpoint) {
        std::unique_ptr<TcpClient> client = ConsoleTestAccess::MakeTcpClient(endpoint);
        client->ConnectToServer();
        EXPECT_TRUE(client->IsConnected());
        return client;
    }

    // The loops share this one server and reset its handler or its recorded requests for each
    // case.
    FakeServer server;
};

TEST_F(TcpClientTest, EachCallSendsExactlyItsFrame) {
    struct call_t {
        const char* name;
        std::function<void(TcpClient&)> call;
        std::string frame;
    };
    // Expected bodies are indented JSON with sorted keys and a closing newline. The login body
    // counts 1+1+4+13+1+4+15+1+1 = 41 bytes, and an empty object is "{", newline, "}", newline,
    // which is 4 bytes.
    const std::vector<call_t> calls = {
        {"an empty object is four bytes of JSON",
         [](TcpClient& c) { c.ExecuteRequest("settings", "main_get", QJsonObject()); },
         Header(0, 8, 8, 4) + "settings" + "main_get" + "{\n}\n"},
        {"a login has no action", [](TcpClient& c) { c.Login("admin", "pw"); },
         Header(0, 5, 0, 41) + "login" + "{\n    \"pwd\": \"pw\",\n    \"user\": \"admin\"\n}\n"},
        {"lengths count bytes, not characters",
         [](TcpClient& c) {
             // "Пётр" is 4 characters but 8 bytes of UTF-8. That makes the body 41 bytes, where
             // counting characters would give 37.
             c.ExecuteRequest("users", "exist", {{"login", "Пётр"}, {"id", 3}});
         },
         Header(0, 5, 5, 41) + "users" + "exist" + "{\n    \"id\": 3,\n    \"login\": \"Пётр\"\n}\n"},
        {"names are UTF-8 too", [](TcpClient& c) { c.ExecuteRequest("журнал", "список", QJsonObject()); },
         Header(0, 12, 12, 4) + "журнал" + "список" + "{\n}\n"},
        {"a held session goes first",
         [](TcpClient& c) {
             // The login takes the fake server's session, and its 12 bytes lead the following
             // frame. Only the last frame is compared.
             c.Login("admin", "pw");
             c.ExecuteRequest("userinfo", "", QJsonObject());
         },
         Header(12, 8, 0, 4) + "fake-session" + "userinfo" + "{\n}\n"},
    };
    for (const call_t& c : calls) {
        SCOPED_TRACE(c.name);
        server.ClearRequests();
        // Each case gets a new client, so no session or unread bytes carry over from the case
        // before.
        const std::unique_ptr<TcpClient> client = Connected(server.Endpoint());
        c.call(*client);
        const std::vector<FakeServer::request_t> requests = server.Requests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back().frame, c.frame);
    }
}

TEST_F(TcpClientTest, AnswersAreReadWhicheverPiecesTheyComeIn) {
    const std::string frame = FakeServer::Frame(kAnswer);
    std::vector<size_t> everyByte;
    // Cuts at every offset from 1 to size-1, so every piece is a single byte.
    for (size_t i = 1; i < frame.size(); ++i) everyByte.push_back(i);
    // The body is over a mebibyte of 'x', so the cuts at 8, 4096, 65536 and 700000 all fall inside
    // the frame.
    const QJsonObject longAnswer{{"success", true}, {"value", QString(1 << 20, 'x')}};
    const std::string longFrame = FakeServer::Frame(longAnswer);
    FakeServer::reply_t thenHangUp = FakeServer::Reply(kAnswer);
    // The server closes right after sending, and the full answer must still be read rather than
    // lost.
    thenHangUp.hangUp = true;

    struct case_t {
        const char* name;
        FakeServer::reply_t reply;
        QJsonObject answer;
    };
    const std::vector<case_t> cases = {
        {"header and body in one piece", FakeServer::Reply(kAnswer), kAnswer},
        {"the header in two pieces", FakeServer::Split(frame, {3}), kAnswer},
        {"header, then body", FakeServer::Split(frame, {8}), kAnswer},
        {"cut inside the header and inside the body", FakeServer::Split(frame, {5, 20}), kAnswer},
        {"byte by byte", FakeServer::Split(frame, everyByte), kAnswer},
        {"a long answer in pieces", FakeServer::Split(longFrame, {8, 4096, 65536, 700000}), longAnswer},
        {"the answer, then the server hangs up", thenHangUp, kAnswer},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case replaces the handler, and the lambda returns a copy of that case's reply.
        server.OnRequest([&](const FakeServer::request_t&) { return c.reply; });
        const std::unique_ptr<TcpClient> client = Connected(server.Endpoint());
        EXPECT_EQ(client->ExecuteRequest("settings", "main_get", QJsonObject()), c.answer);
    }
}

// After an answer that cannot be read, or a connection that ends, the connection is dropped with its
// unread bytes, and the next request goes out on a new connection and gets its own answer.
TEST_F(TcpClientTest, AnAnswerThatCannotBeReadDropsTheConnection) {
    const std::string frame = FakeServer::Frame(kAnswer);
    // Only the length is at fault in the frames built with this magic. The bad-magic case uses a
    // value one greater.
    const uint32_t magic = 0xC4A7D1F0;
    struct case_t {
        const char* name;
        FakeServer::reply_t reply;
        QJsonObject answer;
    };
    // A connection that ends gives "Server not responded", and each framing fault has its own
    // text. The over-limit case sends a single body byte, so the expected size error shows the
    // client refuses on the declared length rather than waiting for the rest.
    const std::vector<case_t> cases = {
        {"the server hangs up instead of answering", {{}, true}, Failure("Server not responded")},
        {"half an answer, then the server hangs up",
         {{frame.substr(0, 13)}, true},
         Failure("Server not responded")},
        {"bad magic", {{FakeServer::Frame(0xC4A7D1F1, 4, "{\n}\n")}}, Failure("Server sign is not correct.")},
        {"answer length 0",
         {{FakeServer::Frame(magic, 0, "")}},
         Failure("Wrong response. Json size not correct")},
        {"answer longer than 64 MiB",
         {{FakeServer::Frame(magic, uint32_t(TcpClient::kMaxAnswerLength + 1), "{")}},
         Failure("Wrong response. Json size not correct")},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // A server per case, so the broken reply always goes to connection 1 and the reconnect is
        // connection 2.
        FakeServer fresh;
        server_endpoint_t endpoint = fresh.Endpoint();
        // Only the first connection's request gets the broken reply. nullopt leaves later requests
        // to the fake server's own answer.
        fresh.OnRequest([&](const FakeServer::request_t& request) -> std::optional<FakeServer::reply_t> {
            if (request.connection == 1) return c.reply;
            return std::nullopt;
        });
        const std::unique_ptr<TcpClient> client = Connected(endpoint);
        EXPECT_EQ(client->ExecuteRequest("settings", "main_get", QJsonObject()), c.answer);
        EXPECT_FALSE(client->IsConnected());
        // Checks that the socket is really closed on the server side, not only marked unconnected
        // in the client.
        EXPECT_TRUE(fresh.WaitUntilClosed(1)) << "the client keeps the connection";

        // After the drop, a new connection must come up. The next answer must be the server's
        // reply to this request, not bytes left over from before.
        ASSERT_TRUE(client->EnsureConnected());
        EXPECT_EQ(client->ExecuteRequest("settings", "server_get", QJsonObject()), kPageNotFound);
        EXPECT_EQ(fresh.Requests().back().connection, 2);
    }
}

// The server answers in order, however late: an answer that did not come within the wait is read and
// dropped when it comes, and the connection (with the session it carries) stays.
TEST_F(TcpClientTest, ALateAnswerIsDroppedAndTheConnectionStays) {
    const QJsonObject first{{"success", true}, {"answer", "first"}};
    const QJsonObject second{{"success", true}, {"answer", "second"}};
    const std::string late = FakeServer::Frame(first);
    const std::vector<std::pair<const char*, FakeServer::reply_t>> cases = {
        {"the late answer in one piece", FakeServer::Reply(first)},
        {"the late answer in pieces", FakeServer::Split(late, {5, 12})},
    };
    for (const auto& [name, reply] : cases) {
        SCOPED_TRACE(name);
        FakeServer fresh;
        Gate gate;
        fresh.OnRequest(
            [&, reply = reply](const FakeServer::request_t& request) -> std::optional<FakeServer::reply_t> {
                if (request.action != "first") return FakeServer::Reply(second);
                gate.Wait();
                return reply;
            });
        server_endpoint_t endpoint = fresh.Endpoint();
        // The wait is shortened so the first request times out while the gate still holds.
        endpoint.answerWaitMs = FakeServer::kAnswerWaitToRunOutMs;
        const std::unique_ptr<TcpClient> client = Connected(endpoint);

        // A timed-out request fails but keeps the connection and its session.
        EXPECT_EQ(client->ExecuteRequest("journal", "first", QJsonObject()), Failure("Server not responded"));
        EXPECT_TRUE(client->IsConnected());
        // Opening the gate sends the first answer late. The second request must read past it and
        // return second.
        gate.Open();
        EXPECT_EQ(client->ExecuteRequest("journal", "second", QJsonObject()), second);
        EXPECT_TRUE(client->IsConnected());
        EXPECT_EQ(fresh.Requests().back().connection, 1);
        // A single connection for both requests shows the late answer caused no reconnect.
        EXPECT_EQ(fresh.Connections(), 1);
    }
}

// Unlike framing faults, a well-framed body that is not a usable object gives an empty answer and
// keeps the connection.
TEST_F(TcpClientTest, BodyThatIsNotAnObjectGivesAnEmptyAnswerAndKeepsTheConnection) {
    // An object that repeats a key is no answer either, whichever of its values a parser would keep.
    for (const std::string body : {"hello", "[1, 2]", "\"text\"", R"({"success": false, "success": true})",
                                   R"({"success": true, "list": [1], "list": {"a": 2}})"}) {
        SCOPED_TRACE(body);
        server.OnRequest([&](const FakeServer::request_t&) {
            // The frame carries the body's true length, so only its content is wrong.
            return FakeServer::reply_t{{FakeServer::Frame(0xC4A7D1F0, uint32_t(body.size()), body)}};
        });
        const std::unique_ptr<TcpClient> client = Connected(server.Endpoint());
        EXPECT_EQ(client->ExecuteRequest("settings", "main_get", QJsonObject()), QJsonObject());
        EXPECT_TRUE(client->IsConnected());
    }
}

// Every failure here is decided before anything is written, as the empty request log at the end
// shows.
TEST_F(TcpClientTest, LocalFailuresSendNothing) {
    const std::unique_ptr<TcpClient> client = Connected(server.Endpoint());
    EXPECT_EQ(client->ExecuteRequest("", "list", QJsonObject()),
              Failure("Invalid data reguest. Page not found."));
    // 0x10000 is 65536 characters, one more than a 2-byte action length can hold.
    EXPECT_EQ(client->ExecuteRequest("rules", QString(0x10000, 'a'), QJsonObject()),
              Failure("Request too large"));
    // Made but never connected, since MakeTcpClient alone does not connect.
    const std::unique_ptr<TcpClient> unconnected = ConsoleTestAccess::MakeTcpClient(server.Endpoint());
    EXPECT_EQ(unconnected->ExecuteRequest("rules", "list", QJsonObject()),
              Failure("No connection with server"));
    EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
