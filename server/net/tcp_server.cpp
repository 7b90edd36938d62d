#include "tcp_server.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <string>

#include "fs_wrapper.h"
#include "peer_identity.h"
#include "private_folder.h"
#include "refusal_audit.h"
#include "request_router.h"
#include "server_log.h"
#include "tcp_client.h"

namespace {

// Anyone may connect; the folder around the socket keeps everyone else from doing more there.
constexpr mode_t kSocketMode = 0777;

// A socket listening at directory/name, with room in the kernel for `backlog` connections that wait to be
// taken; -1 with the reason in `error`. The directory is made ours and emptied first: nobody but this
// process's user can have put anything inside, so what is there is what an earlier run left. That includes
// the consoles' configuration marker: its import is stored, and a console that had not looked yet misses no
// more than it misses of any change made from another console. (Qt 5 listens with a backlog of 50 whatever
// the places are, and makes the socket world-writable through a temporary folder, which a folder of our own
// does not need.)
int ListeningSocket(const QString& directory, const QString& name, int backlog, QString& error) {
    const std::string folderName = QFile::encodeName(directory).toStdString();
    std::string folderError;
    const fd_t folder = private_folder::Open(folderName, folderError, TcpServer::kDirectoryMode);
    if (!folder.IsOpen() || !private_folder::Empty(folder.get(), folderName, folderError)) {
        error = QString::fromStdString(folderError);
        return -1;
    }
    const QByteArray path = QFile::encodeName(directory + '/' + name);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof address.sun_path) {
        error = QFile::decodeName(path) + ": the name is too long for a socket";
        return -1;
    }
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()) + 1);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket >= 0 && bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        chmod(path.constData(), kSocketMode) == 0 && listen(socket, backlog) == 0) {
        return socket;
    }
    error = QFile::decodeName(path) + ": " + QString::fromLocal8Bit(std::strerror(errno));
    if (socket >= 0) close(socket);
    unlink(path.constData());
    return -1;
}

}  // namespace

TcpServer::TcpServer(RequestRouter& router, const QString& directory, const server_limits_t& limits,
                     QObject* parent)
    : QObject(parent),
      router_(router),
      limits_(limits),
      fs_(std::make_shared<fs_wrapper_t>()),
      server_(new QLocalServer(this)),
      slots_(limits),
      frames_(limits,
              [this](quint64 id) {
                  const auto found = clients_.find(id);
                  if (found != clients_.end()) found->second.client->FrameGranted();
              }),
      answers_(limits, [this](quint64 id) {
          const auto found = clients_.find(id);
          if (found == clients_.end()) return;
          LogOnce(unreadLogged_, found->second.uid,
                  QStringLiteral("a connection that left its answers unread closed for another user's"));
          found->second.client->Close();
      }) {
    connect(server_, &QLocalServer::newConnection, this, &TcpServer::handleConnection);
    // A socket that no console can find is no use either.
    if (Listen(directory) && !WritePathFile(directory)) server_->close();
}

TcpServer::~TcpServer() = default;

bool TcpServer::Listen(const QString& directory) {
    // A burst of connections as large as every place waits to be taken rather than being refused.
    QString error;
    const int socket = ListeningSocket(directory, kSocketName, limits_.maxConnections, error);
    if (socket >= 0 && !server_->listen(socket)) {
        error = server_->errorString();
        close(socket);
    }
    if (!server_->isListening()) {
        qCWarning(lcServerNet).noquote() << QString("Unable to start the server: %1.").arg(error);
        return false;
    }
    qCInfo(lcServerNet).noquote() << "Сервер запущен! " + server_->fullServerName();
    return true;
}

bool TcpServer::WritePathFile(const QString& directory) {
    // The console reads the first line: the path, without a line end.
    return fs_->replace_file(directory + '/' + kPathFileName, QFile::encodeName(server_->fullServerName()),
                             0644);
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
        const uid_t uid = UidOf(peer);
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
    auto* client = new TcpClient(socket, id, peer, router_, frames_, answers_, limits_, this);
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
