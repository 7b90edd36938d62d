/*
 * Tests Network::Request and Network::RequestSender. The Request tests cover parameters read from
 * the URL, added and removed, returned sorted by name and percent-encoded, so that reserved
 * characters stay inside their values. They also cover the headers a POST builds. The sender tests
 * run against an HttpStub and cover a good body, an HTTP error, a reply that never comes, and
 * retries.
 */
#include "network_request.h"

#include <gtest/gtest.h>

#include <QNetworkReply>
#include <QUrlQuery>
#include <chrono>

#include "http_stub.h"
#include "qt_printers.h"
#include "request_sender.h"

namespace {

using namespace std::chrono_literals;

TEST(NetworkRequestTest, ParametersArePercentEncodedInNameOrder) {
    Network::Request request(Network::Request::GET, "http://127.0.0.1:8080/list?page=2&q=a%20b");
    // Parameters already in the constructor's URL are split out and decoded, so "a%20b" reads as
    // "a b".
    EXPECT_EQ(request.GetParams(), (QMap<QString, QString>{{"page", "2"}, {"q", "a b"}}));

    request.AddParam("name", "Пётр");
    request.AddParam("filter", "x y&admin=1#top");
    request.AddParam("limit", 10);
    // Names come back sorted, whatever order they were added in.
    EXPECT_EQ(request.GetParamsNames(), (QStringList{"filter", "limit", "name", "page", "q"}));
    // Values are joined in that sorted order. Space, '&', '=' and '#' are escaped, the Cyrillic
    // name becomes its UTF-8 bytes as %XX, and the integer 10 becomes "10".
    EXPECT_EQ(request.GetData(),
              "filter=x%20y%26admin%3D1%23top&limit=10&name=%D0%9F%D1%91%D1%82%D1%80&page=2&q=a%20b");

    // Read back as a server reads it: each value whole, no parameter smuggled in.
    const QUrlQuery query(request.GetUrl());
    EXPECT_EQ(query.queryItemValue("filter", QUrl::FullyDecoded), "x y&admin=1#top");
    EXPECT_EQ(query.queryItemValue("name", QUrl::FullyDecoded), "Пётр");
    // The encoded '&' and '=' stop "admin=1" from splitting off as a parameter of its own.
    EXPECT_FALSE(query.hasQueryItem("admin"));
    EXPECT_EQ(request.GetUrl().path(), "/list");

    // RemoveParam reports true only when the name was present, so a second removal gives false.
    EXPECT_TRUE(request.RemoveParam("page"));
    EXPECT_FALSE(request.RemoveParam("page"));
}

TEST(NetworkRequestTest, APostCarriesItsBodyTypeAndHeaders) {
    Network::Request request(Network::Request::POST, "http://127.0.0.1:8080/login");
    request.SetPostData("a=1");
    request.AddHeader("SessionId", "s-1");
    request.AddHeader("X-Evil", "v\r\nX-Injected: 1");
    const QNetworkRequest built = request.GetRequest();
    // Without SetContentType, a POST defaults to form encoding.
    EXPECT_EQ(built.header(QNetworkRequest::ContentTypeHeader).toString(),
              "application/x-www-form-urlencoded");
    // The length counts the three bytes of "a=1".
    EXPECT_EQ(built.header(QNetworkRequest::ContentLengthHeader).toInt(), 3);
    EXPECT_EQ(built.rawHeader("SessionId"), "s-1");
    // A header whose value holds CR LF is dropped entirely, not trimmed.
    EXPECT_FALSE(built.hasRawHeader("X-Evil")) << "a line end in a header is left out";

    request.SetContentType("application/json");
    EXPECT_EQ(request.GetRequest().header(QNetworkRequest::ContentTypeHeader).toString(), "application/json");
}

TEST(RequestSenderTest, ABodyAnErrorOrTheEndOfTheWait) {
    HttpStub stub;
    stub.OnRequest([](const HttpStub::request_t& request) -> std::optional<HttpStub::reply_t> {
        if (request.target.startsWith("/silent")) return std::nullopt;
        if (request.target.startsWith("/broken")) return HttpStub::reply_t{500, "{}"};
        return HttpStub::reply_t{200, "{\"ok\": true}"};
    });
    const QString base = "http://" + stub.Address();
    // The number is the wait limit, which setMaxWaitTime later lowers for the silent case.
    Network::RequestSender sender(2000);

    Network::Request get(Network::Request::GET, base + "/list");
    get.AddParam("q", "a b&c");
    EXPECT_EQ(sender.execute(get), "{\"ok\": true}");
    EXPECT_EQ(sender.error(), 0);
    ASSERT_EQ(stub.Requests().size(), 1u);
    EXPECT_EQ(stub.Requests()[0].method, "GET");
    // On the wire the space becomes %20 and the '&' becomes %26, so the stub sees one parameter.
    EXPECT_EQ(stub.Requests()[0].target, "/list?q=a%20b%26c");

    Network::Request post(Network::Request::POST, base + "/login");
    post.SetPostData("{\"name\": \"Пётр\"}");
    post.SetContentType("application/json");
    EXPECT_EQ(sender.execute(post), "{\"ok\": true}");
    EXPECT_EQ(stub.Requests().back().method, "POST");
    EXPECT_EQ(stub.Requests().back().headers.value("content-type"), "application/json");
    EXPECT_EQ(QString::fromUtf8(stub.Requests().back().body), "{\"name\": \"Пётр\"}");

    Network::Request broken(Network::Request::GET, base + "/broken");
    // A 500 gives an empty body, and its code is left in error().
    EXPECT_EQ(sender.execute(broken), QByteArray());
    EXPECT_EQ(sender.error(), QNetworkReply::InternalServerError);

    sender.setMaxWaitTime(200);
    Network::Request silent(Network::Request::GET, base + "/silent");
    // The stub never answers here, so the wait ends, the request is cancelled and the result is
    // empty.
    EXPECT_EQ(sender.execute(silent), QByteArray());
    EXPECT_EQ(sender.error(), QNetworkReply::OperationCanceledError);
}

TEST(RequestSenderTest, RetriesUntilOneSucceeds) {
    HttpStub stub;
    int calls = 0;
    stub.OnRequest([&calls](const HttpStub::request_t&) -> std::optional<HttpStub::reply_t> {
        return ++calls < 3 ? HttpStub::reply_t{503, ""} : HttpStub::reply_t{200, "done"};
    });
    Network::RequestSender sender(2000, 0ms);
    Network::Request request(Network::Request::GET, "http://" + stub.Address() + "/x");
    // The stub fails the first two calls with 503; with five attempts allowed, the third call
    // returns "done".
    EXPECT_EQ(sender.executeWhileSuccess(request, 5), "done");
    EXPECT_EQ(calls, 3);

    calls = 0;
    // With only two attempts both get 503, so the result is empty and an error code remains.
    EXPECT_EQ(sender.executeWhileSuccess(request, 2), QByteArray());
    EXPECT_EQ(calls, 2);
    EXPECT_NE(sender.error(), 0);

    calls = 0;
    // A negative attempt count sends nothing at all.
    EXPECT_EQ(sender.executeWhileSuccess(request, -1), QByteArray());
    EXPECT_EQ(calls, 0);
}

}  // namespace
