#include "wrap_tcp_client.h"

#include <QPointer>

#include "client_notifier.h"
#include "console_log.h"

namespace {

const QString kDenied = QStringLiteral("Permission denied");
const QString kUserInfo = QStringLiteral("userinfo");

bool IsDenial(const QJsonObject& answer) {
    return answer.value("success") == false && answer.value("error").toString() == kDenied;
}

}  // namespace

std::shared_ptr<WrapTcpClient> WrapTcpClient::instance_;

WrapTcpClient::WrapTcpClient(const QString& name, quint16 port, const server_endpoint_t& endpoint)
    : tcp_(name, port, endpoint, nullptr) {
    connect(&tcp_, &TcpClient::connectionDropped, this, &WrapTcpClient::onConnectionDropped);
}

std::shared_ptr<WrapTcpClient> WrapTcpClient::GetInstance(const QString& name, quint16 port) {
    if (instance_ || name.isEmpty()) return instance_;
    instance_.reset(new WrapTcpClient(name, port, server_endpoint_t()));
    instance_->tcp_.ConnectToServer();
    emit ClientNotifier::GetInstance()->clientCreated();
    return instance_;
}

QString WrapTcpClient::Login(const QString& login, const QString& pwd) {
    // A failed login must not leave the previous user's role enabling anything.
    ClearSession(false);
    if (!tcp_.EnsureConnected()) return QStringLiteral("Not connected to server");
    const QString result = tcp_.Login(login, pwd);
    if (!result.isEmpty()) return result;
    GetUserInfo();
    return QString();
}

void WrapTcpClient::Logout() {
    ClearIdentity();
    // Forgets the session before it sends; a connection that is gone took the session with it.
    tcp_.Logout();
}

void WrapTcpClient::GetUserInfo() {
    QString error;
    const QJsonObject answer = ExecuteQuery(kUserInfo, QString(), QJsonObject(), error);
    if (!error.isEmpty() || answer.value("success") != true) {
        qCWarning(lcConsoleNet).noquote()
            << "Error user info: " + (error.isEmpty() ? answer.value("error").toString() : error);
        return;
    }
    TakeIdentity(answer);
}

void WrapTcpClient::TakeIdentity(const QJsonObject& answer) {
    if (answer.contains("uid")) userId_ = answer.value("uid").toInt();
    if (answer.contains("login")) login_ = answer.value("login").toString();
    if (answer.contains("name")) name_ = answer.value("name").toString();
    if (answer.contains("role")) role_ = answer.value("role").toInt();
    emit userInfoUpdated();
}

void WrapTcpClient::updateUserInfo() {
    GetUserInfo();
}

QJsonObject WrapTcpClient::ExecuteQuery(const QString& page, const QString& action, const QJsonObject& data,
                                        QString& error) {
    if (!tcp_.EnsureConnected()) {
        error = QStringLiteral("No connection with server");
        return QJsonObject();
    }
    const QJsonObject answer = tcp_.ExecuteRequest(page, action, data);
    ConfirmSession(page, answer);
    return answer;
}

void WrapTcpClient::PostQuery(const QString& page, const QString& action, const QJsonObject& data,
                              QObject* context, TcpClient::answer_handler_t done) {
    tcp_.PostRequest(page, action, data,
                     [this, page, context = QPointer<QObject>(context), done = std::move(done)](
                         const QJsonObject& answer, const QString& error) {
                         if (error.isEmpty()) ConfirmSession(page, answer);
                         if (context) done(answer, error);
                     });
}

void WrapTcpClient::ConfirmSession(const QString& page, const QJsonObject& answer) {
    if (!tcp_.HasSession() || !IsDenial(answer)) return;
    if (page == kUserInfo) {
        LoseSession();
        return;
    }
    // A role refusal says the same words. One "userinfo" asked after the refusal tells for every refusal
    // that comes before its answer: they all went out before it.
    if (confirming_) return;
    confirming_ = true;
    tcp_.PostRequest(kUserInfo, QString(), QJsonObject(),
                     [this](const QJsonObject& info, const QString& error) {
                         confirming_ = false;
                         // No answer for the session asked about: its end is known by then.
                         if (!error.isEmpty() || !tcp_.HasSession()) return;
                         if (IsDenial(info)) {
                             LoseSession();
                         } else if (info.value("success") == true) {
                             // The session holds; the role may have changed, and with it what the console
                             // offers.
                             TakeIdentity(info);
                         }
                     });
}

void WrapTcpClient::LoseSession() {
    qCWarning(lcConsoleNet) << "Session lost: the server no longer knows it";
    ClearSession(true);
}

void WrapTcpClient::onConnectionDropped() {
    if (!tcp_.HasSession()) return;
    qCWarning(lcConsoleNet) << "Session lost: the connection to the server ended";
    ClearSession(true);
}

void WrapTcpClient::ClearSession(bool announceLoss) {
    tcp_.ForgetSession();
    ClearIdentity();
    if (!announceLoss) return;
    // Delivered from the event loop, so that no screen goes away under a request still running; a login
    // made meanwhile makes the news stale.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!tcp_.HasSession()) emit sessionLost();
        },
        Qt::QueuedConnection);
}

void WrapTcpClient::ClearIdentity() {
    const bool hadIdentity = userId_ != -1 || role_ != -1 || !name_.isEmpty() || !login_.isEmpty();
    userId_ = -1;
    role_ = -1;
    name_.clear();
    login_.clear();
    // From the event loop too: a screen bound to the role may go away on it.
    if (hadIdentity) QMetaObject::invokeMethod(this, &WrapTcpClient::userInfoUpdated, Qt::QueuedConnection);
}
