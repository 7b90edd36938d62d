/*
 * Talks to the server over a local socket in framed requests and answers, either blocking (Login,
 * Logout, ExecuteRequest) or queued (PostRequest). Queued requests wait in posted_ and SendPosted
 * sends them one at a time, holding the sent one in inFlight_ until its answer, a timeout of
 * answerTimer_ or a drop answers it. Each handler then runs from the event loop. A blocking call
 * first settles any request in flight, because both share the one socket and answers come in
 * request order. waiting_ marks a blocking read or write, so that the socket's signals leave the
 * bytes to it.
 */
#include "tcp_client.h"

#include <poll.h>

#include <QDebug>
#include <QJsonDocument>
#include <QScopedValueRollback>
#include <QTimer>
#include <string_view>
#include <utility>

#include "json_text.h"
#include "server_trust.h"
#include "wire_format.h"

namespace {

const QString kNotResponded = QStringLiteral("Server not responded");
const QString kWrongSize = QStringLiteral("Wrong response. Json size not correct");
const QString kNoConnection = QStringLiteral("No connection with server");
const QString kSessionEnded = QStringLiteral("Session ended");
constexpr qint64 kFieldLimit = 0xFFFF;
constexpr qint64 kHeaderSize = qint64(net_protocol::kAnswerHeaderSize);

// A view over the bytes without copying, valid only while the array lives; the frame is encoded
// before the arrays go out of scope.
std::string_view View(const QByteArray& bytes) {
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}

}  // namespace

TcpClient::TcpClient(const QString& host, quint16 port, QObject* parent)
    : TcpClient(host, port, server_endpoint_t(), parent) {}

// Socket and timer are children of this object and go with it; the single-shot timer is restarted
// for each wait on a posted request's answer.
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

// Leaves connected_ false and the socket aborted on every failure; only a connection to
// endpoint_.socketName whose peer runs as endpoint_.ownerUid sets it.
void TcpClient::ConnectToServer() {
    if (connected_) return;
    socket_->abort();
    QString name;
    QString error;
    if (!server_trust::ReadSocketName(endpoint_.pathFile, endpoint_.ownerUid, name, error)) {
        qWarning().noquote() << error;
        return;
    }
    if (name.isEmpty()) {
        qWarning() << "Empty socket name";
        return;
    }
    // The path file may name only the expected socket, so a file pointing elsewhere is refused
    // even after its owner checks passed.
    if (name != endpoint_.socketName) {
        qWarning().noquote() << "Not the server's socket: " + name;
        return;
    }
    socket_->connectToServer(name, QIODevice::ReadWrite);
    // Blocks the thread for up to connectWaitMs, 60000 by default.
    if (!socket_->waitForConnected(endpoint_.connectWaitMs)) {
        qWarning().noquote() << "Not connected to server: " + host_ + " Port: " + QString::number(port_);
        socket_->abort();
        return;
    }
    // Whoever could bind that name is not enough: the password goes only to the server's own user.
    const std::optional<uid_t> peer = server_trust::PeerUid(socket_->socketDescriptor());
    if (!peer || *peer != endpoint_.ownerUid) {
        qWarning().noquote() << "The process behind " + name + " runs as user " +
                                    (peer ? QString::number(*peer) : QStringLiteral("unknown")) +
                                    ", not the server's " + QString::number(endpoint_.ownerUid);
        socket_->abort();
        return;
    }
    connected_ = true;
}

bool TcpClient::EnsureConnected() {
    // A posted request already sent must get its answer first, or that answer would count as
    // unasked bytes below.
    SettleInFlight();
    if (connected_) {
        // A connection the server closed, or bytes it sent meanwhile, are taken in here, not by the request.
        pollfd waiting{int(socket_->socketDescriptor()), POLLIN, 0};
        // poll with a zero timeout looks for pending input without blocking; waitForReadyRead(0)
        // then lets the socket take in those bytes or notice a close, which may run
        // onSockDisconnected and clear connected_.
        if (poll(&waiting, 1, 0) > 0) socket_->waitForReadyRead(0);
        // Answers come one per request; bytes that nobody asked for mean the exchange is out of step.
        if (connected_ && socket_->bytesAvailable() > 0) {
            qWarning() << "Unexpected data from server";
            socket_->abort();
            Disconnected();
        }
    }
    if (!connected_) ConnectToServer();
    return connected_;
}

// Returns an empty string on success, else the text to show: the server's error when it gave one,
// otherwise the fixed login message. Clearing sessionId_ first means a failed login leaves no
// session.
QString TcpClient::Login(const QString& login, const QString& pwd) {
    sessionId_.clear();
    const QJsonObject answer =
        ExecuteRequest(QStringLiteral("login"), QString(), {{"user", login}, {"pwd", pwd}});
    QString message = QStringLiteral("Login or password incorrect!");
    // A body that was not an object parses to an empty object and lands here too.
    if (!answer.contains("success")) {
        qWarning() << "Not contains 'success'";
        return message;
    }
    if (answer.value("success").toBool()) {
        const QString session = answer.value("sessionId").toString();
        if (session.isEmpty()) {
            qWarning() << "Not contains 'sessionId'";
            return message;
        }
        sessionId_ = session;
        return QString();
    }
    if (answer.contains("error")) message = answer.value("error").toString();
    qWarning().noquote() << "success = false. Error: " + message;
    return message;
}

void TcpClient::Logout() {
    // Forgotten first: whatever the answer, this session must not act again.
    const QString session = std::exchange(sessionId_, QString());
    // The saved session is passed explicitly because sessionId_ is already empty; without a
    // connection nothing is sent and no reconnect is tried.
    if (connected_) Exchange(session, QStringLiteral("logout"), QString(), QJsonObject());
}

QJsonObject TcpClient::ExecuteRequest(const QString& page, const QString& action, const QJsonObject& data) {
    return Exchange(sessionId_, page, action, data);
}

QJsonObject TcpClient::Exchange(const QString& session, const QString& page, const QString& action,
                                const QJsonObject& data) {
    if (page.isEmpty()) return CreateResponse(QJsonObject(), false, "Invalid data reguest. Page not found.");
    // An answer still due for a posted request would otherwise be read as this call's own.
    SettleInFlight();
    // Exchange does not reconnect; that happens through EnsureConnected in SendPosted.
    if (!connected_) return CreateResponse(QJsonObject(), false, kNoConnection);
    if (std::optional<QJsonObject> failure = Send(session, page, action, data)) return *failure;
    return ReadResponse();
}

std::optional<QJsonObject> TcpClient::Send(const QString& session, const QString& page, const QString& action,
                                           const QJsonObject& data) {
    // The server reads every field as UTF-8.
    const QByteArray sessionBytes = session.toUtf8();
    const QByteArray pageBytes = page.toUtf8();
    const QByteArray actionBytes = action.toUtf8();
    const QByteArray json = QJsonDocument(data).toJson(QJsonDocument::Indented);
    // Oversized fields are refused before any byte is written, so the connection stays in step and
    // usable.
    if (sessionBytes.size() > kFieldLimit || pageBytes.size() > kFieldLimit ||
        actionBytes.size() > kFieldLimit || quint64(json.size()) > net_protocol::kMaxRequestData) {
        return CreateResponse(QJsonObject(), false, "Request too large");
    }
    const std::string frame = net_protocol::EncodeRequestFrame(
        View(sessionBytes), View(pageBytes), View(actionBytes), View(json), net_protocol::signInDef);
    if (socket_->write(frame.data(), qint64(frame.size())) != qint64(frame.size()))
        return Drop(kNotResponded);
    // Each wait has the full answerWaitMs; a wait that times out drops the connection.
    while (socket_->bytesToWrite() > 0) {
        if (!socket_->waitForBytesWritten(endpoint_.answerWaitMs)) return Drop(kNotResponded);
    }
    return std::nullopt;
}

QJsonObject TcpClient::ReadResponse() {
    // waiting_ stays true for the whole loop and is restored on return, so onReadyRead and
    // onSockDisconnected, which waitForReadyRead may run, leave the bytes to this loop.
    const QScopedValueRollback<bool> waiting(waiting_, true);
    for (;;) {
        if (std::optional<QJsonObject> answer = TakeAnswer()) return *answer;
        if (!socket_->waitForReadyRead(endpoint_.answerWaitMs)) return Drop(kNotResponded);
    }
}

// The header is only peeked, so nothing is consumed until the whole answer is buffered: with
// length 100 and 60 body bytes present, the call returns nothing and leaves all bytes in place.
std::optional<QJsonObject> TcpClient::TakeAnswer() {
    if (socket_->bytesAvailable() < kHeaderSize) return std::nullopt;
    unsigned char header[net_protocol::kAnswerHeaderSize];
    socket_->peek(reinterpret_cast<char*>(header), kHeaderSize);
    uint32_t magic = 0;
    uint32_t length = 0;
    net_protocol::ReadAnswerHeader(header, sizeof header, magic, length);
    if (magic != net_protocol::signOutDef) {
        qWarning().noquote() << "Server sign is not correct: " + QString::number(magic) +
                                    " != " + QString::number(net_protocol::signOutDef);
        return Drop(QStringLiteral("Server sign is not correct."));
    }
    // A zero or too-long length cannot be answered in step, so the connection is dropped instead
    // of waiting for that many bytes.
    if (length == 0 || length > kMaxAnswerLength) return Drop(kWrongSize);
    // Taken only whole: what the socket holds is what the server sent, never what a header promises.
    if (socket_->bytesAvailable() < kHeaderSize + qint64(length)) return std::nullopt;
    socket_->skip(kHeaderSize);
    // A body that is not an object gives an empty object, which every caller takes for a failure.
    return json_text::Parse(socket_->read(qint64(length))).object();
}

QJsonObject TcpClient::Drop(const QString& error) {
    const QJsonObject failure = CreateResponse(QJsonObject(), false, error);
    // When this read was the posted request's, it gets the reason.
    AnswerInFlight(failure);
    // The request is answered before abort, because abort may emit disconnected and
    // onSockDisconnected would then answer it with kNotResponded instead of this reason.
    socket_->abort();
    Disconnected();
    return failure;
}

void TcpClient::PostRequest(const QString& page, const QString& action, const QJsonObject& data,
                            answer_handler_t done) {
    // The current session is captured now, so a request posted before a logout or another login
    // gets kSessionEnded instead of leaving in the new session.
    posted_.push_back({sessionId_, page, action, data, std::move(done)});
    QMetaObject::invokeMethod(this, &TcpClient::SendPosted, Qt::QueuedConnection);
}

void TcpClient::SendPosted() {
    // At most one request per call; while one is in flight, AnswerInFlight queues the next call.
    if (inFlight_ || posted_.empty()) return;
    posted_t next = std::move(posted_.front());
    posted_.pop_front();
    // Each request leaves only in the session that asked for it.
    if (next.session != sessionId_) {
        Deliver(std::move(next.done), QJsonObject(), kSessionEnded);
    } else if (!EnsureConnected()) {
        Deliver(std::move(next.done), QJsonObject(), kNoConnection);
    } else {
        inFlight_ = std::move(next);
        std::optional<QJsonObject> failure;
        {
            // waitForBytesWritten may run onReadyRead or onSockDisconnected; waiting_ keeps them
            // off inFlight_ while Send is still writing.
            const QScopedValueRollback<bool> waiting(waiting_, true);
            failure = Send(inFlight_->session, inFlight_->page, inFlight_->action, inFlight_->data);
        }
        if (failure) {
            AnswerInFlight(*failure);
            return;
        }
        answerTimer_->start(endpoint_.answerWaitMs);
        // A quick answer may have come in while the request was written.
        onReadyRead();
        return;
    }
    // Reached only when the request was answered without being sent; the next one is tried on a
    // later turn of the event loop rather than in a loop here.
    QMetaObject::invokeMethod(this, &TcpClient::SendPosted, Qt::QueuedConnection);
}

void TcpClient::onReadyRead() {
    // Ignored when no posted request is waiting or a blocking call owns the socket.
    if (!inFlight_ || waiting_) return;
    // Every wait for more of the answer has the whole limit, as a blocking read has.
    answerTimer_->start(endpoint_.answerWaitMs);
    if (std::optional<QJsonObject> answer = TakeAnswer()) AnswerInFlight(*answer);
}

void TcpClient::onAnswerTimeout() {
    if (inFlight_) Drop(kNotResponded);
}

void TcpClient::SettleInFlight() {
    if (!inFlight_) return;
    // A failed read has already handed its failure on.
    const QJsonObject answer = ReadResponse();
    // When the read failed, Drop has already cleared inFlight_, and this call does nothing.
    AnswerInFlight(answer);
}

void TcpClient::AnswerInFlight(const QJsonObject& answer) {
    if (!inFlight_) return;
    // inFlight_ is cleared and the timer stopped before delivering, so a late readyRead or timeout
    // finds nothing left to answer twice.
    posted_t done = std::move(*inFlight_);
    inFlight_.reset();
    answerTimer_->stop();
    if (done.session == sessionId_) {
        Deliver(std::move(done.done), answer, QString());
    } else {
        // Another user's answer, or one the user logged out of, is nobody's now.
        Deliver(std::move(done.done), QJsonObject(), kSessionEnded);
    }
    // Queued rather than called, so the next request leaves only after the current call has
    // returned.
    QMetaObject::invokeMethod(this, &TcpClient::SendPosted, Qt::QueuedConnection);
}

// Handlers always run on a later turn of the event loop, never inside the call that produced the
// answer, so a handler may post again or log out without re-entering this object mid-change.
void TcpClient::Deliver(answer_handler_t done, const QJsonObject& answer, const QString& error) {
    QMetaObject::invokeMethod(
        this, [done = std::move(done), answer, error] { done(answer, error); }, Qt::QueuedConnection);
}

// Builds on a copy, so the caller's object is left as it was; a failure gets the error text and is
// logged.
QJsonObject TcpClient::CreateResponse(const QJsonObject& object, bool success, const QString& error) {
    QJsonObject response = object;
    response.insert("success", success);
    if (!success) {
        response.insert("error", error);
        qWarning().noquote() << error;
    }
    return response;
}

void TcpClient::onSockDisconnected() {
    // A blocking read going on takes what is left itself.
    if (inFlight_ && !waiting_) {
        const std::optional<QJsonObject> answer = TakeAnswer();
        AnswerInFlight(answer ? *answer : CreateResponse(QJsonObject(), false, kNotResponded));
    }
    Disconnected();
}

void TcpClient::onSockDisplayError(QLocalSocket::LocalSocketError error) {
    // Only logs; connection state changes come through disconnected or Drop.
    qWarning() << "Socket error: " << error;
}

void TcpClient::Disconnected() {
    // The guard makes connectionDropped fire once per connection, even when Drop and the socket's
    // disconnected signal both arrive.
    if (!connected_) return;
    connected_ = false;
    emit connectionDropped();
}
