/*
 * Talks to a server over HTTP with JSON bodies. ExecuteQuery builds a Network::Request, runs it to
 * completion through a RequestSender with a 30-second limit, and returns the answer only when it
 * is a non-empty JSON object. Login posts the credentials and keeps the returned session, which
 * every later query sends in the "SessionId" header. After a successful Login, a timer calls
 * updateUserInfo, and through it GetUserInfo, every 15 s. Each query blocks its caller inside a
 * local event loop until it ends.
 */
#include "http_client.h"

#include <QJsonDocument>
#include <QTimer>

#include "console_log.h"
#include "json_text.h"
#include "network_request.h"
#include "request_sender.h"

namespace {

constexpr qint64 kMaxWaitMs = 30000;
constexpr int kRefreshMs = 15000;

}  // namespace

std::shared_ptr<HttpClient> HttpClient::instance_;

HttpClient::HttpClient(const QString& address) : address_(address) {}

HttpClient::~HttpClient() = default;

std::shared_ptr<HttpClient> HttpClient::GetInstance(const QString& address) {
    // Before the first creation, an empty address returns a null pointer. After creation, any
    // address passed in is ignored.
    if (instance_ || address.isEmpty()) return instance_;
    instance_.reset(new HttpClient(address));
    return instance_;
}

QJsonObject HttpClient::ExecuteQuery(const QString& path, const QJsonObject& data, QString& error) {
    Network::Request request(data.isEmpty() ? Network::Request::GET : Network::Request::POST,
                             QStringLiteral("http://") + address_ + path);
    if (!data.isEmpty()) {
        request.SetPostData(QJsonDocument(data).toJson(QJsonDocument::Indented));
        request.SetContentType(QStringLiteral("application/json"));
    }
    // The header is sent on every query, with an empty value before any login.
    request.AddHeader(QStringLiteral("SessionId"), session_);
    Network::RequestSender sender(kMaxWaitMs);
    const QByteArray body = sender.execute(request);
    if (sender.error() != 0) {
        // The number is the sender's QNetworkReply error code.
        error = QStringLiteral("Error: ") + QString::number(sender.error());
        qCWarning(lcConsoleObjects).noquote() << error;
        return QJsonObject();
    }
    const QJsonDocument document = json_text::Parse(body);
    if (!document.isObject() || document.object().isEmpty()) {
        error = QStringLiteral("Wrong value of json login");
        qCWarning(lcConsoleObjects).noquote() << error;
        return QJsonObject();
    }
    return document.object();
}

bool HttpClient::Login(const QString& name, const QString& pwd) {
    QString error;
    const QJsonObject answer = ExecuteQuery(QStringLiteral("/login"), {{"name", name}, {"pwd", pwd}}, error);
    if (answer.isEmpty() || !error.isEmpty()) {
        qCWarning(lcConsoleObjects).noquote() << "Login error: " + error;
        return false;
    }
    const QString session = answer.value("session").toString();
    if (session.isEmpty()) {
        qCWarning(lcConsoleObjects) << "Empty value of 'session'";
        return false;
    }
    // The session is stored before GetUserInfo, so the user-info query already carries it.
    session_ = session;
    GetUserInfo();
    // A later Login replaces the timer, and the previous one is destroyed with its unique_ptr.
    refreshTimer_ = std::make_unique<QTimer>();
    connect(refreshTimer_.get(), &QTimer::timeout, this, &HttpClient::updateUserInfo);
    refreshTimer_->start(kRefreshMs);
    return true;
}

void HttpClient::GetUserInfo() {
    QString error;
    const QJsonObject answer = ExecuteQuery(QStringLiteral("/userinfo"), QJsonObject(), error);
    // Each field changes only when the answer has it, so a failed refresh, which gives an empty
    // object, keeps the previous values.
    if (answer.contains("uid")) userId_ = answer.value("uid").toInt();
    if (answer.contains("name")) name_ = answer.value("name").toString();
    if (answer.contains("role")) role_ = answer.value("role").toInt();
}

void HttpClient::updateUserInfo() {
    GetUserInfo();
}
