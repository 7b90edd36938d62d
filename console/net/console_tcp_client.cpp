#include "console_tcp_client.h"

#include <poll.h>

#include <QFutureWatcher>
#include <QJsonDocument>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTimer>
#include <QtConcurrent>
#include <algorithm>
#include <string_view>
#include <utility>

#include "console_log.h"
#include "json_text.h"
#include "reply_envelope.h"
#include "server_trust.h"
#include "wire_format.h"

namespace {

const QString kNotResponded = QStringLiteral("Server not responded");
const QString kWrongSize = QStringLiteral("Wrong response. Json size not correct");
const QString kNoConnection = QStringLiteral("No connection with server");
const QString kSessionEnded = QStringLiteral("Session ended");
constexpr qint64 kFieldLimit = 0xFFFF;
constexpr qint64 kHeaderSize = qint64(net_protocol::kAnswerHeaderSize);

std::string_view View(const QByteArray& bytes) {
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}

// A body that is not an object gives an empty object, which every caller takes for a failure.
QJsonObject ParseAnswer(const QByteArray& text) {
    return json_text::Parse(text).object();
}

}  // namespace

TcpClient::TcpClient(const QString& host, quint16 port, QObject* parent)
    : TcpClient(host, port, server_endpoint_t(), parent) {}

TcpClient::TcpClient(const QString& host, quint16 port, const server_endpoint_t& endpoint, QObject* parent)
    : QObject(parent),
      host_(host),
      port_(port),
      endpoint_(endpoint),
      socket_(new QLocalSocket(this)),
      answerTimer_(new QTimer(this)) {
    connect(socket_, &QLocalSocket::disconnected, this, &TcpClient::onSockDisconnected);
    connect(socket_, &QLocalSocket::errorOccurred, this, &TcpClient::onSockDisplayError);
    connect(socket_, &QLocalSocket::readyRead, this, &TcpClient::onReadyRead);
    answerTimer_->setSingleShot(true);
    connect(answerTimer_, &QTimer::timeout, this, &TcpClient::onAnswerTimeout);
}

void TcpClient::ConnectToServer() {
    if (connected_) return;
    socket_->abort();
    QString name;
    QString error;
    if (!server_trust::ReadSocketName(endpoint_.pathFile, endpoint_.ownerUid, name, error)) {
        qCWarning(lcConsoleNet).noquote() << error;
        return;
    }
    if (name.isEmpty()) {
        qCWarning(lcConsoleNet) << "Empty socket name";
        return;
    }
    if (name != endpoint_.socketName) {
        qCWarning(lcConsoleNet).noquote() << "Not the server's socket: " + name;
        return;
    }
    socket_->connectToServer(name, QIODevice::ReadWrite);
    if (!socket_->waitForConnected(endpoint_.connectWaitMs)) {
        qCWarning(lcConsoleNet).noquote()
            << "Not connected to server: " + host_ + " Port: " + QString::number(port_);
        socket_->abort();
        return;
    }
    // Whoever could bind that name is not enough: the password goes only to the server's own user.
    const std::optional<uid_t> peer = server_trust::PeerUid(socket_->socketDescriptor());
    if (!peer || *peer != endpoint_.ownerUid) {
        qCWarning(lcConsoleNet).noquote() << "The process behind " + name + " runs as user " +
                                                 (peer ? QString::number(*peer) : QStringLiteral("unknown")) +
                                                 ", not the server's " + QString::number(endpoint_.ownerUid);
        socket_->abort();
        return;
    }
    connected_ = true;
}

bool TcpClient::EnsureConnected() {
    if (connected_ && !waiting_) {
        // A connection the server closed, or bytes it sent meanwhile, are taken in here, not by the request.
        pollfd waiting{int(socket_->socketDescriptor()), POLLIN, 0};
        if (poll(&waiting, 1, 0) > 0) socket_->waitForReadyRead(0);
        // Bytes read in already behind an answer, when no request awaits them.
        if (awaited_.empty()) TakeAnswers();
    }
    if (!connected_) ConnectToServer();
    return connected_;
}

QString TcpClient::Login(const QString& login, const QString& pwd) {
    sessionId_.clear();
    const QJsonObject answer =
        ExecuteRequest(QStringLiteral("login"), QString(), {{"user", login}, {"pwd", pwd}});
    QString message = QStringLiteral("Login or password incorrect!");
    if (!answer.contains("success")) {
        qCWarning(lcConsoleNet) << "Not contains 'success'";
        return message;
    }
    if (answer.value("success").toBool()) {
        const QString session = answer.value("sessionId").toString();
        if (session.isEmpty()) {
            qCWarning(lcConsoleNet) << "Not contains 'sessionId'";
            return message;
        }
        sessionId_ = session;
        return QString();
    }
    if (answer.contains("error")) message = answer.value("error").toString();
    qCWarning(lcConsoleNet).noquote() << "success = false. Error: " + message;
    return message;
}

void TcpClient::Logout() {
    // Forgotten first: whatever the answer, this session must not act again.
    const QString session = std::exchange(sessionId_, QString());
    if (!connected_) return;
    {
        const QScopedValueRollback<bool> waiting(waiting_, true);
        // Nobody waits for the answer; it goes out before anything sent later, a new login among them.
        if (!Send(session, QStringLiteral("logout"), QString(), QJsonObject()))
            awaited_.push_back({session, {}, false, false});
    }
    onReadyRead();
}

QJsonObject TcpClient::ExecuteRequest(const QString& page, const QString& action, const QJsonObject& data) {
    return Exchange(sessionId_, page, action, data);
}

QJsonObject TcpClient::Exchange(const QString& session, const QString& page, const QString& action,
                                const QJsonObject& data) {
    if (page.isEmpty()) return CreateResponse(QJsonObject(), false, "Invalid data reguest. Page not found.");
    if (!connected_) return CreateResponse(QJsonObject(), false, kNoConnection);
    const QScopedValueRollback<bool> waiting(waiting_, true);
    if (std::optional<QJsonObject> failure = Send(session, page, action, data)) return *failure;
    awaited_.push_back({session, {}, true, false});
    return ReadOwnAnswer();
}

std::optional<QJsonObject> TcpClient::Send(const QString& session, const QString& page, const QString& action,
                                           const QJsonObject& data) {
    // The server reads every field as UTF-8.
    const QByteArray sessionBytes = session.toUtf8();
    const QByteArray pageBytes = page.toUtf8();
    const QByteArray actionBytes = action.toUtf8();
    const QByteArray json = QJsonDocument(data).toJson(QJsonDocument::Indented);
    if (sessionBytes.size() > kFieldLimit || pageBytes.size() > kFieldLimit ||
        actionBytes.size() > kFieldLimit || quint64(json.size()) > net_protocol::kMaxRequestData) {
        return CreateResponse(QJsonObject(), false, "Request too large");
    }
    const std::string frame = net_protocol::EncodeRequestFrame(
        View(sessionBytes), View(pageBytes), View(actionBytes), View(json), net_protocol::signInDef);
    // A frame written in part leaves the connection out of step for good.
    if (socket_->write(frame.data(), qint64(frame.size())) != qint64(frame.size()))
        return Drop(kNotResponded);
    while (socket_->bytesToWrite() > 0) {
        if (!socket_->waitForBytesWritten(endpoint_.answerWaitMs)) return Drop(kNotResponded);
    }
    return std::nullopt;
}

QJsonObject TcpClient::ReadOwnAnswer() {
    for (;;) {
        if (std::optional<QJsonObject> answer = TakeAnswers()) return *answer;
        if (socket_->waitForReadyRead(endpoint_.answerWaitMs)) continue;
        if (socket_->state() != QLocalSocket::ConnectedState) return Drop(kNotResponded);
        // Given up, but the connection stays: the answer is read and dropped when it comes.
        for (awaited_t& awaited : awaited_) {
            if (awaited.blocking) awaited = {awaited.session, {}, false, true};
        }
        return CreateResponse(QJsonObject(), false, kNotResponded);
    }
}

std::optional<QJsonObject> TcpClient::TakeAnswers() {
    while (connected_) {
        // Answers come one per request; bytes that nobody asked for mean the exchange is out of step.
        if (awaited_.empty()) {
            if (socket_->bytesAvailable() > 0) {
                qCWarning(lcConsoleNet) << "Unexpected data from server";
                Drop(kNotResponded);
            }
            return std::nullopt;
        }
        const bool blocking = std::any_of(awaited_.begin(), awaited_.end(),
                                          [](const awaited_t& awaited) { return awaited.blocking; });
        QString broken;
        const std::optional<QByteArray> answer = TakeAnswer(broken);
        if (!broken.isEmpty()) {
            const QJsonObject failure = Drop(broken);
            if (blocking) return failure;
            return std::nullopt;
        }
        if (!answer) return std::nullopt;
        awaited_t front = std::move(awaited_.front());
        awaited_.pop_front();
        if (front.blocking) return ParseAnswer(*answer);
        Hand(std::move(front), *answer);
    }
    return std::nullopt;
}

std::optional<QByteArray> TcpClient::TakeAnswer(QString& broken) {
    if (socket_->bytesAvailable() < kHeaderSize) return std::nullopt;
    unsigned char header[net_protocol::kAnswerHeaderSize];
    socket_->peek(reinterpret_cast<char*>(header), kHeaderSize);
    uint32_t magic = 0;
    uint32_t length = 0;
    net_protocol::ReadAnswerHeader(header, sizeof header, magic, length);
    if (magic != net_protocol::signOutDef) {
        qCWarning(lcConsoleNet).noquote() << "Server sign is not correct: " + QString::number(magic) +
                                                 " != " + QString::number(net_protocol::signOutDef);
        broken = QStringLiteral("Server sign is not correct.");
        return std::nullopt;
    }
    if (length == 0 || length > kMaxAnswerLength) {
        broken = kWrongSize;
        return std::nullopt;
    }
    // Taken only whole: what the socket holds is what the server sent, never what a header promises.
    if (socket_->bytesAvailable() < kHeaderSize + qint64(length)) return std::nullopt;
    socket_->skip(kHeaderSize);
    return socket_->read(qint64(length));
}

QJsonObject TcpClient::Drop(const QString& error) {
    const QJsonObject failure = CreateResponse(QJsonObject(), false, error);
    std::deque<awaited_t> awaited;
    awaited.swap(awaited_);
    // Handed on before the connection's end is known, so that each still reads as its own failure.
    for (awaited_t& request : awaited) {
        if (request.done) Hand(std::move(request), failure);
    }
    answerTimer_->stop();
    socket_->abort();
    Disconnected();
    return failure;
}

void TcpClient::PostRequest(const QString& page, const QString& action, const QJsonObject& data,
                            answer_handler_t done) {
    posted_.push_back({sessionId_, page, action, data, std::move(done)});
    QMetaObject::invokeMethod(this, &TcpClient::SendPosted, Qt::QueuedConnection);
}

void TcpClient::SendPosted() {
    if (waiting_ || PostedAwaited() || posted_.empty()) return;
    posted_t next = std::move(posted_.front());
    posted_.pop_front();
    // Each request leaves only in the session that asked for it, which a connection found closed ends.
    if (next.session != sessionId_) {
        Deliver(std::move(next.done), QJsonObject(), kSessionEnded);
    } else if (!EnsureConnected()) {
        Deliver(std::move(next.done), QJsonObject(), kNoConnection);
    } else if (next.session != sessionId_) {
        Deliver(std::move(next.done), QJsonObject(), kSessionEnded);
    } else {
        std::optional<QJsonObject> failure;
        {
            // The socket's signals wait until the request is written and awaited.
            const QScopedValueRollback<bool> waiting(waiting_, true);
            failure = Send(next.session, next.page, next.action, next.data);
            if (!failure) awaited_.push_back({next.session, std::move(next.done), false, false});
        }
        if (!failure) {
            answerTimer_->start(endpoint_.answerWaitMs);
            // A quick answer may have come in while the request was written.
            onReadyRead();
            return;
        }
        Deliver(std::move(next.done), *failure, QString());
    }
    QMetaObject::invokeMethod(this, &TcpClient::SendPosted, Qt::QueuedConnection);
}

bool TcpClient::PostedAwaited() const {
    return std::any_of(awaited_.begin(), awaited_.end(),
                       [](const awaited_t& awaited) { return bool(awaited.done); });
}

void TcpClient::onReadyRead() {
    if (waiting_) return;
    // Every wait for more of the answer has the whole limit, as a blocking read has.
    if (PostedAwaited()) answerTimer_->start(endpoint_.answerWaitMs);
    TakeAnswers();
}

void TcpClient::onAnswerTimeout() {
    const QJsonObject failure = CreateResponse(QJsonObject(), false, kNotResponded);
    for (awaited_t& awaited : awaited_) {
        if (!awaited.done) continue;
        // Given up, but the connection stays: the answer is read and dropped when it comes.
        awaited_t given{awaited.session, std::move(awaited.done), false, false};
        awaited = {awaited.session, {}, false, true};
        Hand(std::move(given), failure);
    }
}

bool TcpClient::Wanted(const awaited_t& awaited) {
    if (!awaited.done) {
        if (awaited.late)
            qCWarning(lcConsoleNet) << "Late answer dropped: its request was reported as not answered";
        return false;
    }
    answerTimer_->stop();
    QMetaObject::invokeMethod(this, &TcpClient::SendPosted, Qt::QueuedConnection);
    return true;
}

void TcpClient::Hand(awaited_t&& awaited, const QByteArray& text) {
    if (!Wanted(awaited)) return;
    // Another user's answer, or one the user logged out of, is nobody's now: not worth parsing.
    if (awaited.session != sessionId_) {
        Deliver(std::move(awaited.done), QJsonObject(), kSessionEnded);
        return;
    }
    auto* parsing = new QFutureWatcher<QJsonObject>(this);
    connect(parsing, &QFutureWatcherBase::finished, this, &TcpClient::HandOn);
    parsing->setFuture(QtConcurrent::run(ParseAnswer, text));
    handing_.push_back({std::move(awaited.done), QJsonObject(), QString(), parsing});
}

void TcpClient::Hand(awaited_t&& awaited, const QJsonObject& failure) {
    if (!Wanted(awaited)) return;
    if (awaited.session == sessionId_) {
        Deliver(std::move(awaited.done), failure, QString());
    } else {
        Deliver(std::move(awaited.done), QJsonObject(), kSessionEnded);
    }
}

void TcpClient::Deliver(answer_handler_t done, const QJsonObject& answer, const QString& error) {
    handing_.push_back({std::move(done), answer, error, nullptr});
    QMetaObject::invokeMethod(this, &TcpClient::HandOn, Qt::QueuedConnection);
}

void TcpClient::HandOn() {
    // A request's own work may end this client (a logout that takes the screens with it).
    const QPointer<TcpClient> alive(this);
    while (alive && !handing_.empty() &&
           (!handing_.front().parsing || handing_.front().parsing->isFinished())) {
        handing_t next = std::move(handing_.front());
        handing_.pop_front();
        if (next.parsing) {
            next.answer = next.parsing->result();
            // Maybe the sender of the signal that runs this.
            next.parsing->deleteLater();
        }
        next.done(next.answer, next.error);
    }
    // What the answers' handlers posted goes out at once.
    if (alive) SendPosted();
}

QJsonObject TcpClient::CreateResponse(const QJsonObject& object, bool success, const QString& error) {
    if (!success) qCWarning(lcConsoleNet).noquote() << error;
    return net_protocol::ReplyEnvelope(object, success, error);
}

void TcpClient::onSockDisconnected() {
    // A request waiting on the stack takes the end in itself.
    if (waiting_) return;
    // What came whole before the end is still handed on; the rest is lost with the connection.
    TakeAnswers();
    if (awaited_.empty()) {
        Disconnected();
    } else {
        Drop(kNotResponded);
    }
}

void TcpClient::onSockDisplayError(QLocalSocket::LocalSocketError error) {
    qCWarning(lcConsoleNet) << "Socket error: " << error;
}

void TcpClient::Disconnected() {
    if (!connected_) return;
    connected_ = false;
    emit connectionDropped();
}
