#include "tcp_server.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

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
      slots_(limits) {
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
        const quint64 id = nextId_++;
        const ConnectionSlots::arrival_t arrival =
            slots_.Arrive(id, uid, [this](quint64 other) { return IsSilent(other); });
        switch (arrival.outcome) {
            case ConnectionSlots::Outcome::kRefused:
                // A flood of refused connections would otherwise write a line for each.
                LogOnce(refusalsLogged_, uid, QStringLiteral("too many connections, new ones are refused"));
                socket->abort();
                socket->deleteLater();
                continue;
            case ConnectionSlots::Outcome::kLined:
                LineUp(id, socket, peer, uid);
                continue;
            case ConnectionSlots::Outcome::kPlaced:
                break;
        }
        if (arrival.givenUp) {
            const auto given = clients_.find(*arrival.givenUp);
            LogOnce(yieldsLogged_, given->second.uid,
                    QStringLiteral("a connection that had not logged in closed for another user's"));
            given->second.client->Close();
        }
        Serve(id, socket, peer, uid);
    }
}

bool TcpServer::IsSilent(quint64 id) const {
    const auto found = clients_.find(id);
    return found != clients_.end() && !found->second.client->HasSpoken();
}

void TcpServer::Serve(quint64 id, QLocalSocket* socket, const std::optional<fs_identity_t>& peer, uid_t uid) {
    qCDebug(lcServerNet).noquote() << "Client " + QString::number(id) + " connected!";
    auto* client = new TcpClient(socket, id, peer, router_, limits_, this);
    clients_[id] = {client, uid};
    connect(client, &TcpClient::disconnected, this, &TcpServer::onClientDisconnected);
    connect(client, &TcpClient::loggedIn, this, &TcpServer::onClientLoggedIn);
}

void TcpServer::LineUp(quint64 id, QLocalSocket* socket, const std::optional<fs_identity_t>& peer,
                       uid_t uid) {
    LogOnce(linesLogged_, uid, QStringLiteral("no free place, a connection waits in line for one"));
    // Unread until it has its place; its first byte is read only so that a client that leaves is seen.
    socket->setReadBufferSize(1);
    const QMetaObject::Connection ended =
        connect(socket, &QLocalSocket::disconnected, this, [this, id] { LeaveLine(id, false); });
    line_[id] = {socket, peer, uid, ended};
    QTimer::singleShot(limits_.lineDeadline, socket, [this, id, uid] {
        if (line_.count(id) == 0) return;
        LogLapse(ConnectionDeadline::Lapse::kPlace, uid);
        LeaveLine(id, false);
    });
}

void TcpServer::LeaveLine(quint64 id, bool placed) {
    const auto found = line_.find(id);
    if (found == line_.end()) return;
    const lined_t lined = found->second;
    line_.erase(found);
    disconnect(lined.ended);
    if (placed) {
        Serve(id, lined.socket, lined.peer, lined.uid);
        return;
    }
    slots_.Leave(id);
    lined.socket->abort();
    lined.socket->deleteLater();
}

void TcpServer::GiveBackPlace(quint64 id) {
    for (const quint64 placed : slots_.Leave(id)) LeaveLine(placed, true);
}

void TcpServer::onClientDisconnected(quint64 id) {
    const auto found = clients_.find(id);
    if (found == clients_.end()) return;
    qCDebug(lcServerNet).noquote() << "Client " + QString::number(id) + " disconnected!";
    const connection_t connection = found->second;
    clients_.erase(found);
    GiveBackPlace(id);
    LogLapse(connection.client->Lapsed(), connection.uid);
    router_.ConnectionClosed(connection.client->Context());
    // Often called from inside the client's own slots: delete it once they have returned.
    connection.client->deleteLater();
}

void TcpServer::onClientLoggedIn(quint64 id) {
    slots_.LoggedIn(id);
}

void TcpServer::LogLapse(ConnectionDeadline::Lapse lapse, uid_t uid) {
    // A flood of silent connections would otherwise write a line for each.
    if (lapse == ConnectionDeadline::Lapse::kNone) return;
    LogOnce(lapsesLogged_, uid,
            "a connection closed, " + QString::fromStdString(ConnectionDeadline::Describe(lapse, limits_)));
}

void TcpServer::LogOnce(std::set<uid_t>& logged, uid_t uid, const QString& what) {
    if (!logged.insert(uid).second) return;
    qCWarning(lcServerNet).noquote() << RefusalAudit::AccountName(uid) + ": " + what +
                                            " (said once for each user)";
}
