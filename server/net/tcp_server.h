#pragma once

#include <sys/types.h>
#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <set>

#include "answer_budget.h"
#include "connection_deadline.h"
#include "connection_slots.h"
#include "frame_budget.h"
#include "fs_identity.h"
#include "meeting_points.h"
#include "server_limits.h"

class QLocalServer;
class QLocalSocket;
class RequestRouter;
class TcpClient;
class fs_wrapper_t;

// The listening local socket, the table of its connections and the line of those that wait for a place
// (ConnectionSlots decides). The socket lives in a directory of the server's own; its full path is
// written into the socket-path file for the console.
class TcpServer : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* kSocketDirectory = meeting_points::kSocketFolder;
    static constexpr const char* kSocketName = meeting_points::kSocketName;
    static constexpr const char* kPathFileName = meeting_points::kSocketPathFileName;
    // Others may reach the socket and read the path file, and write nothing there.
    static constexpr mode_t kDirectoryMode = 0755;

    // Makes `directory` ours and empty (whatever an earlier run left there goes), listens on
    // directory/kSocketName and writes that path into directory/kPathFileName. A failure is logged and
    // leaves the server without a socket (IsListening false).
    TcpServer(RequestRouter& router, const QString& directory = kSocketDirectory,
              const server_limits_t& limits = server_limits_t(), QObject* parent = nullptr);
    ~TcpServer() override;

    bool IsListening() const;
    QString SocketPath() const;

  private slots:
    void handleConnection();
    void onClientDisconnected(quint64 id);
    void onClientLoggedIn(quint64 id);

  private:
    bool Listen(const QString& directory);
    bool WritePathFile(const QString& directory);
    // Whether the connection has sent nothing yet, not even a byte that the loop has not taken in.
    bool IsSilent(quint64 id) const;
    // Serves a connection that has taken its place: a new one, or one from the line.
    void Serve(quint64 id, QLocalSocket* socket, const std::optional<fs_identity_t>& peer, uid_t uid);
    // Keeps a connection in line, unread, until it takes a place, ends or has waited too long.
    void LineUp(quint64 id, QLocalSocket* socket, const std::optional<fs_identity_t>& peer, uid_t uid);
    // Takes a connection out of the line: to be served when it took a place, otherwise ended.
    void LeaveLine(quint64 id, bool placed);
    // Serves the connections of the line that took the places that the connection `id` gave back.
    void GiveBackPlace(quint64 id);
    // Says once for each user that its connections are closed for a deadline they let pass.
    void LogLapse(ConnectionDeadline::Lapse lapse, uid_t uid);
    // Says `what` of `uid` in the log once for each user, the first time only.
    void LogOnce(std::set<uid_t>& logged, uid_t uid, const QString& what);

    RequestRouter& router_;
    const server_limits_t limits_;
    std::shared_ptr<fs_wrapper_t> fs_;
    QLocalServer* server_;
    struct connection_t {
        TcpClient* client;
        uid_t uid;
    };
    // Connections that hold a place, by a serial number (a descriptor may be reused before a closed
    // connection is gone); one that gave its place up to another user's stays here until it is gone.
    std::map<quint64, connection_t> clients_;
    struct lined_t {
        QLocalSocket* socket;
        std::optional<fs_identity_t> peer;
        uid_t uid;
        QMetaObject::Connection ended;
    };
    // Connections waiting in line for a place, by the same numbers.
    std::map<quint64, lined_t> line_;
    ConnectionSlots slots_;
    // The bytes of large frames that the connections hold; it wakes those whose turn comes.
    FrameBudget frames_;
    // The answers that the connections' clients have not read; it closes those that make room for others'.
    AnswerBudget answers_;
    // Users whose connection was closed for a deadline, refused, closed for another's, put in line or
    // left answers unread past their share: the lines of the next ones add nothing.
    std::set<uid_t> lapsesLogged_;
    std::set<uid_t> refusalsLogged_;
    std::set<uid_t> yieldsLogged_;
    std::set<uid_t> linesLogged_;
    std::set<uid_t> unreadLogged_;
    quint64 nextId_ = 1;
};
