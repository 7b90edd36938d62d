#pragma once

#include <sys/types.h>
#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <set>

#include "connection_slots.h"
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

    // Listens on directory/kSocketName and writes that path into directory/kPathFileName. A failure
    // is logged and leaves the server without a socket (IsListening false).
    TcpServer(RequestRouter& router, const QString& directory = kSocketDirectory,
              const server_limits_t& limits = server_limits_t(), QObject* parent = nullptr);
    ~TcpServer() override;

    bool IsListening() const;
    QString SocketPath() const;

  private slots:
    void handleConnection();
    void onClientDisconnected(quint64 id);

  private:
    bool Listen(const QString& directory);
    // Says once for each user that its connections are closed for a deadline they let pass.
    void LogLapse(const TcpClient& client, uid_t uid);

    RequestRouter& router_;
    const server_limits_t limits_;
    std::shared_ptr<fs_wrapper_t> fs_;
    QLocalServer* server_;
    struct connection_t {
        TcpClient* client;
        uid_t uid;
    };
    // Connections by a serial number (a descriptor may be reused before a closed connection is gone).
    std::map<quint64, connection_t> clients_;
    ConnectionSlots slots_;
    // Users whose connection was closed for a deadline: the lines of the next ones add nothing.
    std::set<uid_t> lapsesLogged_;
    quint64 nextId_ = 1;
};
