#pragma once

#include <sys/types.h>
#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <set>

#include "answer_budget.h"
#include "connection_slots.h"
#include "frame_budget.h"
#include "meeting_points.h"
#include "server_limits.h"

class QLocalServer;
class RequestRouter;
class TcpClient;
class fs_wrapper_t;

// The listening local socket and the table of its connections. The socket lives in a directory of
// the server's own; its full path is written into the socket-path file for the console.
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
    // A place for a new connection of `uid`: a free one, or one that a user holding more connections
    // that have not logged in gives up (its oldest such connection is closed).
    bool TakePlace(uid_t uid);
    // Says once for each user that its connections are closed for a deadline they let pass.
    void LogLapse(const TcpClient& client, uid_t uid);
    // Says `what` of `uid` in the log once for each user, the first time only.
    void LogOnce(std::set<uid_t>& logged, uid_t uid, const QString& what);

    RequestRouter& router_;
    const server_limits_t limits_;
    std::shared_ptr<fs_wrapper_t> fs_;
    QLocalServer* server_;
    struct connection_t {
        TcpClient* client;
        uid_t uid;
        bool loggedIn = false;
        bool holdsPlace = true;  // false once it gave its place to another user's connection
    };
    // Connections by a serial number (a descriptor may be reused before a closed connection is gone).
    std::map<quint64, connection_t> clients_;
    ConnectionSlots slots_;
    // The bytes of large frames that the connections hold; it wakes those whose turn comes.
    FrameBudget frames_;
    // The answers that the connections' clients have not read; it closes those that make room for others'.
    AnswerBudget answers_;
    // Users whose connection was closed for a deadline, refused or closed for another's: the lines of
    // the next ones add nothing.
    std::set<uid_t> lapsesLogged_;
    std::set<uid_t> refusalsLogged_;
    std::set<uid_t> yieldsLogged_;
    std::set<uid_t> unreadLogged_;
    quint64 nextId_ = 1;
};
