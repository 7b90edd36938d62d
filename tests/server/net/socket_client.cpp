/*
 * A blocking client of a Unix stream socket. The constructor connects and sets kWaitSeconds send
 * and receive timeouts. Send and ReadExactly then loop until every byte has moved, trying again on
 * EINTR. Read takes one answer frame: a fixed header whose magic must match, then as many JSON
 * bytes as the header gives. Request and Login are built on Send and Read, and Login keeps the
 * session id that later Requests carry.
 */
#include "socket_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QJsonDocument>
#include <cerrno>
#include <cstring>
#include <vector>

#include "wire_format.h"

namespace {

// How long each of the client's waits lasts, reads, writes and polls alike.
constexpr int kWaitSeconds = 60;

}  // namespace

SocketClient::SocketClient(const std::string& path) {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // address is zero-filled and at most size − 1 bytes are copied, so the path stays
    // NUL-terminated; a longer path is cut short.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    timeval wait{kWaitSeconds, 0};
    // With these timeouts a stalled recv or send fails with −1 after the wait instead of blocking
    // for good.
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    // On failure fd_ is −1, so Connected answers false.
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd_);
        fd_ = -1;
    }
}

SocketClient::~SocketClient() {
    if (fd_ >= 0) close(fd_);
}

bool SocketClient::Send(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL makes a write to a closed peer fail with an error instead of raising
        // SIGPIPE.
        const ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += size_t(n);
    }
    return true;
}

bool SocketClient::ReadExactly(char* out, size_t count) {
    while (count > 0) {
        const ssize_t n = recv(fd_, out, count, 0);
        if (n < 0 && errno == EINTR) continue;
        // 0 means the peer closed before `count` bytes came; an error, a timeout included, also
        // fails the read.
        if (n <= 0) return false;
        out += n;
        count -= size_t(n);
    }
    return true;
}

std::optional<QJsonObject> SocketClient::Read(uint32_t* length) {
    unsigned char header[net_protocol::kAnswerHeaderSize];
    if (!ReadExactly(reinterpret_cast<char*>(header), sizeof header)) return std::nullopt;
    uint32_t magic = 0;
    uint32_t jsonLength = 0;
    net_protocol::ReadAnswerHeader(header, sizeof header, magic, jsonLength);
    if (magic != net_protocol::signOutDef) return std::nullopt;
    std::vector<char> json(jsonLength);
    if (!ReadExactly(json.data(), json.size())) return std::nullopt;
    if (length) *length = jsonLength;
    // JSON that is not an object reads as an empty object.
    return QJsonDocument::fromJson(QByteArray(json.data(), int(json.size()))).object();
}

QJsonObject SocketClient::Request(const std::string& page, const std::string& action,
                                  const std::string& data) {
    if (!Send(net_protocol::EncodeRequestFrame(session, page, action, data))) return QJsonObject();
    return Read().value_or(QJsonObject());
}

bool SocketClient::Login(const std::string& login, const std::string& pwd) {
    const QJsonObject answer =
        Request("login", "", R"({"user": ")" + login + R"(", "pwd": ")" + pwd + R"("})");
    // Overwritten on every call, with an empty id when the login fails.
    session = answer.value("sessionId").toString().toStdString();
    return answer.value("success").toBool();
}

bool SocketClient::ClosedByServer() {
    char byte;
    for (;;) {
        const ssize_t n = recv(fd_, &byte, 1, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || (n < 0 && errno == ECONNRESET)) return true;
        // Bytes that do arrive are thrown away and the wait goes on, until the peer closes or a
        // receive times out.
        if (n < 0) return false;  // the wait ran out
    }
}

bool SocketClient::AnswerComing() {
    pollfd waiting{fd_, POLLIN, 0};
    // poll answers 1 once bytes are readable and 0 when the wait runs out.
    return poll(&waiting, 1, kWaitSeconds * 1000) == 1;
}
