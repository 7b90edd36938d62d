#include "tcp_server.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <algorithm>

#include "fs_wrapper.h"
#include "peer_identity.h"
#include "refusal_audit.h"
#include "request_router.h"
#include "server_log.h"
#include "tcp_client.h"

TcpServer::TcpServer(RequestRouter& router, const QString& directory, const server_limits_t& limits,
                     QObject* parent)
    : QObject(parent),
      router_(router),
      limits_(limits),
      fs_(std::make_shared<fs_wrapper_t>()),
      server_(new QLocalServer(this)),
      slots_(limits),
      frames_(limits, [this](quint64 id) {
          const auto found = clients_.find(id);
          if (found != clients_.end()) found->second.client->FrameGranted();
      }) {
    connect(server_, &QLocalServer::newConnection, this, &TcpServer::handleConnection);
    if (!Listen(directory)) return;
    const QString pathFile = directory + '/' + kPathFileName;
    // The console reads the first line: the path, without a line end.
    if (!fs_->replace_file(pathFile, QFile::encodeName(server_->fullServerName()), 0644)) {
        qCWarning(lcServerNet).noquote() << "File not created: " + pathFile;
    }
}

TcpServer::~TcpServer() = default;

bool TcpServer::Listen(const QString& directory) {
    // Under /tmp anyone could have put something in our place: only a directory of our own will do.
    if (!fs_->ensure_private_directory(directory)) {
        qCWarning(lcServerNet) << "Directory not created";
        return false;
    }
    const QString path = directory + '/' + kSocketName;
    // The lock file guarantees that no other server uses it: a socket left by a killed one goes.
    QLocalServer::removeServer(path);
    server_->setSocketOptions(QLocalServer::WorldAccessOption);
    if (!server_->listen(path)) {
        qCWarning(lcServerNet).noquote()
            << QString("Unable to start the server: %1.").arg(server_->errorString());
        return false;
    }
    qCInfo(lcServerNet).noquote() << "Сервер запущен! " + server_->fullServerName();
    return true;
}

bool TcpServer::IsListening() const {
    return server_->isListening();
}

QString TcpServer::SocketPath() const {
    return server_->fullServerName();
}

void TcpServer::handleConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        const std::optional<fs_identity_t> peer = PeerIdentity(socket->socketDescriptor());
        const uid_t uid = peer ? peer->uid : uid_t(-1);
        if (!TakePlace(uid)) {
            // A flood of refused connections would otherwise write a line for each.
            LogOnce(refusalsLogged_, uid, QStringLiteral("too many connections, new ones are refused"));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        const quint64 id = nextId_++;
        qCDebug(lcServerNet).noquote() << "Client " + QString::number(id) + " connected!";
        auto* client = new TcpClient(socket, id, peer, router_, frames_, limits_, this);
        clients_[id] = {client, uid};
        connect(client, &TcpClient::disconnected, this, &TcpServer::onClientDisconnected);
        connect(client, &TcpClient::loggedIn, this, &TcpServer::onClientLoggedIn);
    }
}

bool TcpServer::TakePlace(uid_t uid) {
    if (slots_.Take(uid)) return true;
    const std::optional<uid_t> yielding = slots_.Yielding(uid);
    if (!yielding) return false;
    // The oldest of its connections that have not logged in (the serial numbers grow).
    const auto oldest = std::find_if(clients_.begin(), clients_.end(), [&](const auto& entry) {
        const connection_t& connection = entry.second;
        return connection.uid == *yielding && connection.holdsPlace && !connection.loggedIn;
    });
    if (oldest == clients_.end()) return false;
    LogOnce(yieldsLogged_, *yielding,
            QStringLiteral("a connection that had not logged in closed for another user's"));
    oldest->second.holdsPlace = false;
    slots_.Release(*yielding, false);
    oldest->second.client->Close();
    return slots_.Take(uid);
}

void TcpServer::onClientDisconnected(quint64 id) {
    const auto found = clients_.find(id);
    if (found == clients_.end()) return;
    qCDebug(lcServerNet).noquote() << "Client " + QString::number(id) + " disconnected!";
    const connection_t connection = found->second;
    clients_.erase(found);
    if (connection.holdsPlace) slots_.Release(connection.uid, connection.loggedIn);
    LogLapse(*connection.client, connection.uid);
    router_.ConnectionClosed(connection.client->Context());
    // Often called from inside the client's own slots: delete it once they have returned.
    connection.client->deleteLater();
}

void TcpServer::onClientLoggedIn(quint64 id) {
    const auto found = clients_.find(id);
    if (found == clients_.end() || found->second.loggedIn) return;
    found->second.loggedIn = true;
    if (found->second.holdsPlace) slots_.LoggedIn(found->second.uid);
}

void TcpServer::LogLapse(const TcpClient& client, uid_t uid) {
    // A flood of silent connections would otherwise write a line for each.
    if (client.Lapsed() == ConnectionDeadline::Lapse::kNone) return;
    LogOnce(lapsesLogged_, uid,
            "a connection closed, " +
                QString::fromStdString(ConnectionDeadline::Describe(client.Lapsed(), limits_)));
}

void TcpServer::LogOnce(std::set<uid_t>& logged, uid_t uid, const QString& what) {
    if (!logged.insert(uid).second) return;
    qCWarning(lcServerNet).noquote() << RefusalAudit::AccountName(uid) + ": " + what +
                                            " (said once for each user)";
}
