#pragma once

#include <sys/types.h>
#include <QObject>
#include <QString>

#include <map>
#include <memory>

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
    static constexpr const char* kSocketDirectory = "/tmp/ve_zorid";
    static constexpr const char* kSocketName = "fw_socket-unix";
    static constexpr const char* kPathFileName = "fw_path_socket";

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
    // Whether a new connection of the peer `uid` still has a place.
    bool HasPlaceFor(uid_t uid) const;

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
    std::map<uid_t, int> connectionsPerUser_;
    quint64 nextId_ = 1;
};
