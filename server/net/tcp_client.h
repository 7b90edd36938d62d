#pragma once

#include <QByteArray>
#include <QFutureWatcher>
#include <QJsonObject>
#include <QObject>
#include <optional>

#include "fs_identity.h"

#include "connection_deadline.h"
#include "request_router.h"
#include "server_limits.h"
#include "unread_answers.h"

class AnswerBudget;
class FrameBudget;
class QLocalSocket;
class QTimer;

// One console connection: cuts the received bytes into request frames, serves each through the
// router, and writes one answer frame per request, in order. An answer that is worked out off the event
// loop (a login's, a page's) is awaited without holding the loop: the connection reads no further frame
// until it has been written, and the other connections are served meanwhile; when the connection ends
// first, the request is given up. Frames sent together are served a few milliseconds' worth at a time,
// the other connections' turns between. A large frame is read on only once it holds its share of the
// server's frame budget, until its answer is written; meanwhile the rest of it waits in the socket, held
// against no deadline (the server, not the client, keeps it waiting). The answers written wait in the socket
// until the client reads them, within their share of the server's answer budget: while they hold more than a
// small answer, the connection reads no further frame (which holds its sender back, again against no
// deadline), and a large answer that its share does not hold is not written: the busy answer goes instead. A
// bad magic number, an oversized frame or a deadline passed (a frame begun and not finished, no login) closes
// this connection only. Owns its socket. Main thread only. (The console's client of the server is a class of
// this name of its own, console/net/console_tcp_client.h.)
class TcpClient : public QObject {
    Q_OBJECT
  public:
    // `peer`: who is at the other end, handed on with every request. `budget` and `answers` outlive the
    // connection's socket: the connection releases what it holds there when it ends, not when it is
    // destroyed.
    TcpClient(QLocalSocket* socket, quint64 id, std::optional<fs_identity_t> peer, RequestRouter& router,
              FrameBudget& budget, AnswerBudget& answers, const server_limits_t& limits,
              QObject* parent = nullptr);
    ~TcpClient() override;

    quint64 Id() const { return id_; }
    const connection_context_t& Context() const { return context_; }
    // The deadline for which this connection was closed, if it was.
    ConnectionDeadline::Lapse Lapsed() const { return lapsed_; }
    // Whether the client has sent anything, taken in yet or not.
    bool HasSpoken() const;

    // Writes one answer frame; false (and the connection is cut off) when it cannot.
    bool SendResponse(const QJsonObject& answer);
    // Closes the connection without a word; what it awaits is given up.
    void Close();
    // The frame that waited for its share of the frame budget holds it now: it is read on at the next turn
    // of the loop.
    void FrameGranted();

  signals:
    void disconnected(quint64 id);
    // The first login on this connection has succeeded.
    void loggedIn(quint64 id);

  private slots:
    void readClient();
    void socketDisconnected();
    void deadlineReached();
    void answerWorkedOut();
    void answersSent();

  private:
    // Runs `serve`; whatever it throws closes the connection (slots let nothing out).
    template <typename Serve>
    void Guarded(Serve serve);
    void ServeFrames();
    // Serves the whole frames of the buffer, reading the socket on when they are served, until a frame is
    // incomplete, an answer is awaited or the connection's turn is over; whether a frame was served.
    bool ServeBufferedFrames();
    // Reads on what the frame at the start of the buffer may take now (`frameSize`: 0 while its header is
    // incomplete): a small frame up to limits_.smallFrame bytes, a large one once it holds its share of the
    // frame budget. False when nothing more can be read now.
    bool ReadOn(qint64 frameSize);
    // Gives the frame budget back what this connection's frame holds or waits for.
    void ReleaseShare();
    // The local user at the other end; -1 when the kernel could not tell.
    uid_t User() const;
    // Whether the answers that the client has not read yet hold the connection's next frames back.
    bool HeldBack() const;
    // Tells the answer budget what the answers hold, of which the last `buffered` bytes written are still in
    // the socket.
    void CountAnswers(qint64 buffered);
    // Sets the timer to the connection's next deadline.
    void ArmDeadline();
    // Writes one answer frame of the answer's text (AnswerText).
    bool SendText(QByteArray json);
    // After an answer was written: tells of the first login, and cuts off a connection whose requests
    // are refused one after the other; false when it was cut off.
    bool Answered();
    // Gives up the answer that the connection awaits, if any.
    void GiveUpAwaited();
    void CutOff(const QString& reason);

    QLocalSocket* socket_;
    const quint64 id_;
    const std::optional<fs_identity_t> peer_;
    RequestRouter& router_;
    FrameBudget& budget_;
    AnswerBudget& answers_;
    const server_limits_t limits_;
    QByteArray buffer_;
    connection_context_t context_;
    ConnectionDeadline deadline_;
    QTimer* deadlineTimer_;
    // The answers written that are still in the socket.
    unread_answers_t unread_;
    // The answer being worked out for this connection's last request, while awaiting_: one watcher for each,
    // deleted once its answer is written, since it keeps the answer's text.
    QFutureWatcher<QByteArray>* later_ = nullptr;
    bool awaiting_ = false;
    // Frames wait for the connection's next turn.
    bool turnAwaited_ = false;
    // The share of the frame budget of the large frame at the start of the buffer.
    enum class Share { kNone, kAwaited, kHeld };
    Share share_ = Share::kNone;
    bool loginTold_ = false;
    bool spoken_ = false;
    ConnectionDeadline::Lapse lapsed_ = ConnectionDeadline::Lapse::kNone;
    bool closing_ = false;
};
