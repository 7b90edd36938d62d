/*
 * GoogleTest checks of HttpClient against a local HttpStub. They cover when the client gets made,
 * what login sends and reads back, and how failed replies turn into error texts. A client is
 * created only once an address is given, and it is kept after that. Login posts a JSON name and
 * password, then fetches user info with the returned session in a header. TearDown drops the
 * shared client, so each test starts again with its own stub's port.
 */
#include "http_client.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QNetworkReply>
#include <vector>

#include "console_test_access.h"
#include "http_stub.h"
#include "qt_printers.h"

namespace {

class HttpClientTest : public ::testing::Test {
  protected:
    // Without this, the next test's GetInstance would return the client built for this stub's
    // port, which no longer listens.
    void TearDown() override { ConsoleTestAccess::ForgetHttpClient(); }

    // A body that is not a JSON object reads as an empty object, so comparisons fail visibly
    // instead of throwing.
    static QJsonObject Body(const HttpStub::request_t& request) {
        return QJsonDocument::fromJson(request.body).object();
    }

    HttpStub stub;
};

TEST_F(HttpClientTest, NothingIsMadeUntilAnAddressIsGiven) {
    // Asking with an empty address before any client exists gives nullptr rather than a client
    // with no server.
    EXPECT_EQ(HttpClient::GetInstance(QString()), nullptr);
    const auto client = HttpClient::GetInstance(stub.Address());
    ASSERT_NE(client, nullptr);
    // Once made, the first client comes back for an empty address and also for a different one;
    // the address is used only at creation.
    EXPECT_EQ(HttpClient::GetInstance(QString()), client);
    EXPECT_EQ(HttpClient::GetInstance("elsewhere:1"), client);
    EXPECT_TRUE(stub.Requests().empty()) << "making it sends nothing";
}

TEST_F(HttpClientTest, LoginKeepsTheSessionAndReadsTheUser) {
    stub.OnRequest([](const HttpStub::request_t& request) -> std::optional<HttpStub::reply_t> {
        // The login reply carries the session; every other request, here the user-info call, gets
        // the user fields.
        if (request.target == "/login") return HttpStub::reply_t{200, R"({"session": "s-42"})"};
        return HttpStub::reply_t{200, R"({"uid": 3, "name": "Пётр", "role": 4})"};
    });
    const auto client = HttpClient::GetInstance(stub.Address());
    // The ampersand and quotes in the password check that the JSON body is escaped rather than
    // pasted together.
    ASSERT_TRUE(client->Login("petr", "pw & \"quoted\""));
    ASSERT_EQ(stub.Requests().size(), 2u);

    const HttpStub::request_t login = stub.Requests()[0];
    EXPECT_EQ(login.method, "POST");
    EXPECT_EQ(login.headers.value("content-type"), "application/json");
    EXPECT_EQ(Body(login), (QJsonObject{{"name", "petr"}, {"pwd", "pw & \"quoted\""}}));

    const HttpStub::request_t userInfo = stub.Requests()[1];
    EXPECT_EQ(userInfo.method, "GET");
    EXPECT_EQ(userInfo.target, "/userinfo");
    // The header name is lower case because the stub lowers every header name it records.
    EXPECT_EQ(userInfo.headers.value("sessionid"), "s-42");
    EXPECT_EQ(client->GetUserId(), 3);
    EXPECT_EQ(client->GetName(), "Пётр");
    EXPECT_EQ(client->GetRole(), 4);
}

TEST_F(HttpClientTest, FailuresComeBackAsErrorTexts) {
    const auto client = HttpClient::GetInstance(stub.Address());
    struct case_t {
        HttpStub::reply_t reply;
        QString error;
    };
    // Non-JSON text, an empty object and an array all give the same login error text; an HTTP 404
    // gives "Error: " plus the QNetworkReply code number.
    const std::vector<case_t> cases = {
        {{200, "not json"}, "Wrong value of json login"},
        {{200, "{}"}, "Wrong value of json login"},
        {{200, "[1, 2]"}, "Wrong value of json login"},
        {{404, "{}"}, "Error: " + QString::number(QNetworkReply::ContentNotFoundError)},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.error.toStdString());
        stub.OnRequest(
            [&c](const HttpStub::request_t&) { return std::optional<HttpStub::reply_t>(c.reply); });
        QString error;
        // On failure ExecuteQuery returns an empty object and reports why only through the error
        // out-parameter.
        EXPECT_EQ(client->ExecuteQuery("/anything", {{"a", 1}}, error), QJsonObject());
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(client->Login("petr", "pw"));
    }

    stub.OnRequest([](const HttpStub::request_t&) {
        return std::optional<HttpStub::reply_t>({200, R"({"session": ""})"});
    });
    // A reply whose session is an empty string still counts as a failed login, and the user id
    // stays at -1.
    EXPECT_FALSE(client->Login("petr", "pw")) << "an empty session";
    EXPECT_EQ(client->GetUserId(), -1);
}

}  // namespace
