#include "tcp_client.h"

#include <sys/ioctl.h>

#include <QJsonDocument>
#include <QLocalSocket>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include "answer_budget.h"
#include "command_data.h"
#include "frame_budget.h"
#include "heap_return.h"
#include "reply_envelope.h"
#include "request_pool.h"
#include "secret_redaction.h"
#include "server_log.h"
#include "wire_format.h"

namespace {

const QString kAnswerTooLong = QStringLiteral("Answer too long");
// One connection's frames are served for about this long in one go; the rest wait until the other
// connections have had their turn, so that no client holds the others up by sending many at once.
constexpr auto kTurn = std::chrono::milliseconds(1);

}  // namespace

TcpClient::TcpClient(QLocalSocket* socket, quint64 id, std::optional<fs_identity_t> peer,
                     RequestRouter& router, FrameBudget& budget, AnswerBudget& answers,
                     const server_limits_t& limits, QObject* parent)
    : QObject(parent),
      socket_(socket),
      id_(id),
      peer_(std::move(peer)),
      router_(router),
      budget_(budget),
      answers_(answers),
      limits_(limits),
      deadline_(limits, std::chrono::steady_clock::now()),
      deadlineTimer_(new QTimer(this)) {
    socket_->setParent(this);
    socket_->setReadBufferSize(limits_.socketReadBuffer);
    connect(socket_, &QLocalSocket::readyRead, this, &TcpClient::readClient);
    connect(socket_, &QLocalSocket::bytesWritten, this, &TcpClient::answersSent);
    connect(socket_, &QLocalSocket::disconnected, this, &TcpClient::socketDisconnected);
    deadlineTimer_->setSingleShot(true);
    connect(deadlineTimer_, &QTimer::timeout, this, &TcpClient::deadlineReached);
    ArmDeadline();
    // What a connection sent while it waited for its place was not announced to this object.
    if (socket_->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &TcpClient::readClient, Qt::QueuedConnection);
}

bool TcpClient::HasSpoken() const {
    if (spoken_ || socket_->bytesAvailable() > 0) return true;
    int pending = 0;
    return ioctl(int(socket_->socketDescriptor()), FIONREAD, &pending) == 0 && pending > 0;
}

TcpClient::~TcpClient() {
    // The request's judging on the loop refers to this connection.
    GiveUpAwaited();
}

template <typename Serve>
void TcpClient::Guarded(Serve serve) {
    try {
        serve();
    } catch (const std::exception& e) {
        CutOff("Exception: " + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        CutOff(QStringLiteral("Undefined exception"));
    }
}

void TcpClient::readClient() {
    Guarded([this] { ServeFrames(); });
}

void TcpClient::deadlineReached() {
    Guarded([this] {
        if (closing_) return;
        // Bytes that arrived while the server was busy with another connection count: they are taken
        // in (and served, through readyRead) before the deadline is judged.
        socket_->waitForReadyRead(0);
        if (closing_ || socket_->state() != QLocalSocket::ConnectedState) return;
        const ConnectionDeadline::Lapse lapse = deadline_.LapsedAt(std::chrono::steady_clock::now());
        if (lapse == ConnectionDeadline::Lapse::kNone) {
            ArmDeadline();
            return;
        }
        // Logged by the server, once for each user: a flood of such connections is one line.
        lapsed_ = lapse;
        Close();
    });
}

void TcpClient::answerWorkedOut() {
    Guarded([this] {
        if (!awaiting_) return;
        awaiting_ = false;
        const QFuture<QByteArray> answer = later_->future();
        QByteArray text = answer.resultCount() > 0
                              ? answer.result()
                              : AnswerText(net_protocol::ReplyEnvelope(QJsonObject(), false,
                                                                       QStringLiteral("Internal error")));
        // Its text goes with it: the socket keeps a copy of its own as long as the client leaves it unread.
        later_->deleteLater();
        later_ = nullptr;
        if (!SendText(std::move(text))) return;
        if (!Answered()) return;
        ServeFrames();
    });
}

void TcpClient::ServeFrames() {
    // Until the awaited answer is written, the connection's next turn comes, its frame holds its share of
    // the frame budget or the client has read its answers, what the client sends stays in the socket (whose
    // buffer is bounded; then the client's writes wait).
    if (closing_ || awaiting_ || turnAwaited_ || share_ == Share::kAwaited || HeldBack()) return;
    const bool frameCompleted = ServeBufferedFrames();
    if (closing_) return;
    // Frames that wait behind an awaited answer, for their turn, for the frame budget or behind unread
    // answers wait for the server, not for the client: they are due again once they are read on.
    deadline_.Served(
        std::chrono::steady_clock::now(), frameCompleted,
        !buffer_.isEmpty() && !awaiting_ && !turnAwaited_ && share_ != Share::kAwaited && !HeldBack(),
        context_.loginUserId != -1, awaiting_);
    ArmDeadline();
}

bool TcpClient::ServeBufferedFrames() {
    const auto turnEnds = std::chrono::steady_clock::now() + kTurn;
    bool served = false;
    // The frames served are taken off the buffer together at the end: one by one, each would move all the
    // bytes behind it.
    int consumed = 0;
    while (!closing_) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(buffer_.constData()) + consumed;
        net_protocol::request_frame_t frame;
        const bool loggedIn = context_.loginUserId != -1;
        switch (net_protocol::ReadRequestFrame(
            bytes, size_t(buffer_.size() - consumed), frame,
            loggedIn ? net_protocol::kMaxRequestFrame : limits_.maxFrameBeforeLogin)) {
            case net_protocol::FrameStatus::kIncomplete:
                buffer_.remove(0, consumed);
                consumed = 0;
                // More is read from the socket only once the frames before are served: the buffer holds
                // one large frame, or small ones up to the size of one.
                if (!ReadOn(qint64(frame.frameSize))) return served;
                continue;
            case net_protocol::FrameStatus::kBadMagic:
                CutOff("Client sign is not correct: " + QString::number(frame.magic) +
                       " != " + QString::number(net_protocol::signInDef));
                return served;
            case net_protocol::FrameStatus::kTooLarge:
                CutOff(loggedIn ? QStringLiteral("Request data longer than the limit")
                                : QStringLiteral("Request frame before a login longer than the limit"));
                return served;
            case net_protocol::FrameStatus::kComplete:
                break;
        }
        net_protocol::CommandData request;
        if (consumed == 0 && qint64(frame.frameSize) == buffer_.size()) {
            // A frame that is all the buffer holds (a large one always is) gives its bytes to its data.
            request = net_protocol::CommandData::FromFrame(std::exchange(buffer_, QByteArray()), frame);
        } else {
            request = net_protocol::CommandData::FromFrame(bytes, frame);
            consumed += int(frame.frameSize);
        }
        request.peer = peer_;
        served = true;
        const request_reply_t reply = router_.Serve(context_, request);
        if (!reply.Ready()) {
            awaiting_ = true;
            later_ = new QFutureWatcher<QByteArray>(this);
            connect(later_, &QFutureWatcher<QByteArray>::finished, this, &TcpClient::answerWorkedOut);
            later_->setFuture(*reply.later);
            break;
        }
        if (!SendResponse(reply.answer) || !Answered()) return served;
        if (HeldBack()) break;
        if (std::chrono::steady_clock::now() >= turnEnds && consumed < buffer_.size()) {
            turnAwaited_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    turnAwaited_ = false;
                    readClient();
                },
                Qt::QueuedConnection);
            break;
        }
    }
    if (!closing_) buffer_.remove(0, consumed);
    return served;
}

bool TcpClient::ReadOn(qint64 frameSize) {
    qint64 room = limits_.smallFrame;
    if (frameSize > limits_.smallFrame) {
        if (share_ == Share::kNone) {
            const bool held = budget_.Ask(id_, User(), context_.loginUserId, frameSize);
            share_ = held ? Share::kHeld : Share::kAwaited;
        }
        if (share_ != Share::kHeld) return false;
        room = frameSize;
        // Read into a buffer of its size: grown step by step, it would hold up to twice as much.
        if (buffer_.capacity() < room) buffer_.reserve(int(room));
    }
    const qint64 wanted = std::min(room - qint64(buffer_.size()), socket_->bytesAvailable());
    if (wanted <= 0) return false;
    const int before = buffer_.size();
    buffer_.resize(before + int(wanted));
    const qint64 got = socket_->read(buffer_.data() + before, wanted);
    buffer_.resize(before + int(std::max<qint64>(got, 0)));
    if (got > 0) spoken_ = true;
    return got > 0;
}

void TcpClient::FrameGranted() {
    if (share_ != Share::kAwaited) return;
    share_ = Share::kHeld;
    QMetaObject::invokeMethod(
        this, [this] { readClient(); }, Qt::QueuedConnection);
}

void TcpClient::ReleaseShare() {
    if (share_ == Share::kNone) return;
    const bool held = share_ == Share::kHeld;
    share_ = Share::kNone;
    budget_.Release(id_);
    // The last large frame is answered: what the requests took goes back now, not after the next storm.
    if (held && budget_.Held() == 0) heap_return::GiveBackFreePages();
}

bool TcpClient::Answered() {
    if (!loginTold_ && context_.loginUserId != -1) {
        loginTold_ = true;
        emit loggedIn(id_);
    }
    if (context_.refusedInARow < limits_.maxRefusalsInARow) return true;
    CutOff(QString::number(context_.refusedInARow) + " refused requests in a row");
    return false;
}

void TcpClient::ArmDeadline() {
    const std::optional<ConnectionDeadline::time_point_t> next = deadline_.Next();
    if (!next) {
        deadlineTimer_->stop();
        return;
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - std::chrono::steady_clock::now());
    // A timer that fires a little early finds nothing lapsed and is set again.
    deadlineTimer_->start(std::max(std::chrono::milliseconds(0), wait));
}

bool TcpClient::SendResponse(const QJsonObject& answer) {
    return SendText(AnswerText(answer));
}

bool TcpClient::SendText(QByteArray json) {
    if (closing_) return false;
    // An answer that could never be written whole gets an error the client can read instead of a
    // closed connection.
    if (qint64(net_protocol::kAnswerHeaderSize) + json.size() > limits_.maxUnreadOutput) {
        qCWarning(lcServerNet).noquote() << "Client " + QString::number(id_) + ": an answer of " +
                                                QString::number(json.size()) +
                                                " bytes is longer than the limit";
        qCDebug(lcServerNet).noquote() << kAnswerTooLong;
        json = AnswerText(net_protocol::ReplyEnvelope(QJsonObject(), false, kAnswerTooLong));
    }
    CountAnswers(socket_->bytesToWrite());
    if (!answers_.Ask(id_, User(), unread_.Held(), qint64(net_protocol::kAnswerHeaderSize) + json.size())) {
        // The client may ask again once it, or the others of its user, have read what they asked for.
        qCDebug(lcServerNet).noquote() << "Client " + QString::number(id_) + ": an answer of " +
                                              QString::number(json.size()) +
                                              " bytes past its user's share of the answers held unread: " +
                                              QLatin1String(RequestPool::kBusy);
        json =
            AnswerText(net_protocol::ReplyEnvelope(QJsonObject(), false, QLatin1String(RequestPool::kBusy)));
    }
    // Every answer in full (a journal listing is megabytes) only when asked for; secrets never.
    qCDebug(lcServerNetTrace).noquote()
        << "[server output] Send json: " +
               QString::fromUtf8(
                   QJsonDocument(net_protocol::RedactSecrets(QJsonDocument::fromJson(json).object()))
                       .toJson());
    const auto header = net_protocol::EncodeAnswerHeader(uint32_t(json.size()));
    // The socket keeps what it cannot send at once: the text of megabytes is copied there only.
    if (socket_->write(reinterpret_cast<const char*>(header.data()), qint64(header.size())) !=
            qint64(header.size()) ||
        socket_->write(json) != json.size()) {
        CutOff("Answer not written: " + socket_->errorString());
        return false;
    }
    unread_.Written(qint64(header.size()) + json.size());
    CountAnswers(socket_->bytesToWrite());
    // What the socket takes now goes out now, not a turn of the loop later.
    socket_->flush();
    // The frame is answered: its bytes are the others' now.
    ReleaseShare();
    if (socket_->bytesToWrite() > limits_.maxUnreadOutput) {
        CutOff(QStringLiteral("The client does not read its answers"));
        return false;
    }
    return true;
}

void TcpClient::answersSent() {
    Guarded([this] {
        if (closing_) return;
        const bool heldBack = HeldBack();
        const bool large = unread_.Held() > limits_.smallAnswer;
        CountAnswers(socket_->bytesToWrite());
        if (heldBack && !HeldBack()) {
            QMetaObject::invokeMethod(
                this, [this] { readClient(); }, Qt::QueuedConnection);
        }
        // The last large answer is read: what it took goes back now, as after the last large frame.
        if (large && unread_.Held() <= limits_.smallAnswer && answers_.Held() == 0 && budget_.Held() == 0)
            heap_return::GiveBackFreePages();
    });
}

uid_t TcpClient::User() const {
    return UidOf(peer_);
}

bool TcpClient::HeldBack() const {
    return !answers_.Serves(User(), unread_.Held());
}

void TcpClient::CountAnswers(qint64 buffered) {
    unread_.Buffered(buffered);
    answers_.Holding(id_, User(), unread_.Held());
}

void TcpClient::CutOff(const QString& reason) {
    qCWarning(lcServerNet).noquote() << "Client " + QString::number(id_) + ": " + reason +
                                            "; closing the connection";
    Close();
}

void TcpClient::GiveUpAwaited() {
    if (!awaiting_) return;
    awaiting_ = false;
    later_->cancel();
    later_->deleteLater();
    later_ = nullptr;
}

void TcpClient::Close() {
    GiveUpAwaited();
    ReleaseShare();
    closing_ = true;
    // What the socket still holds goes with it.
    CountAnswers(0);
    buffer_.clear();
    deadlineTimer_->stop();
    // The answers written so far go out as far as the socket takes them now, without waiting.
    socket_->flush();
    // May emit disconnected() at once: the server then deletes this object later, never here.
    socket_->abort();
}

void TcpClient::socketDisconnected() {
    GiveUpAwaited();
    ReleaseShare();
    CountAnswers(0);
    emit disconnected(id_);
}
