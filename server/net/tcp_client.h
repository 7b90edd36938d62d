#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <optional>

#include "fs_identity.h"

#include "request_router.h"
#include "server_limits.h"

class QLocalSocket;

// One console connection: cuts the received bytes into request frames, serves each through the
// router, and writes one answer frame per request, in order. A bad magic number or an oversized
// frame closes this connection only. Owns its socket. Main thread only.
class TcpClient : public QObject {
    Q_OBJECT
  public:
    // `peer`: who is at the other end, handed on with every request.
    TcpClient(QLocalSocket* socket, quint64 id, std::optional<fs_identity_t> peer, RequestRouter& router,
              const server_limits_t& limits, QObject* parent = nullptr);

    quint64 Id() const { return id_; }
    const connection_context_t& Context() const { return context_; }

    // Writes one answer frame; false (and the connection is cut off) when it cannot.
    bool SendResponse(const QJsonObject& answer);

  signals:
    void disconnected(quint64 id);

  private slots:
    void readClient();
    void socketDisconnected();

  private:
    void ServeFrames();
    void CutOff(const QString& reason);

    QLocalSocket* socket_;
    const quint64 id_;
    const std::optional<fs_identity_t> peer_;
    RequestRouter& router_;
    const server_limits_t limits_;
    QByteArray buffer_;
    connection_context_t context_;
    bool closing_ = false;
};
