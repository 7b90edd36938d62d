/*
 * A blocking client over a Unix stream socket. The constructor connects or ends the program.
 * Request writes a whole frame, then reads a fixed-size answer header and exactly as many JSON
 * bytes as the header states. Login builds a login frame and sends it through Request. Every send
 * or receive failure goes through Fail, which prints and exits.
 */
#include "socket_connection.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "wire_format.h"

SocketConnection::SocketConnection(const std::string& path)
    : fd_(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // strncpy copies at most one byte less than sun_path holds, so the zeroed last byte always
    // terminates the path; a longer path is cut short.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::perror("connect");
        std::exit(1);
    }
}

SocketConnection::~SocketConnection() {
    close(fd_);
}

std::string SocketConnection::Request(const std::string& frame) {
    for (size_t sent = 0; sent < frame.size();) {
        // MSG_NOSIGNAL makes a closed peer return an error here instead of raising SIGPIPE.
        const ssize_t n = send(fd_, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) Fail("send");
        sent += size_t(n);
    }
    unsigned char header[net_protocol::kAnswerHeaderSize];
    // The header size is fixed, so ReadExactly loops over partial reads until all of it has
    // arrived before it is decoded.
    ReadExactly(reinterpret_cast<char*>(header), sizeof header);
    uint32_t magic = 0;
    uint32_t length = 0;
    net_protocol::ReadAnswerHeader(header, sizeof header, magic, length);
    if (magic != net_protocol::signOutDef) Fail("answer magic");
    std::string json(length, '\0');
    ReadExactly(json.data(), json.size());
    return json;
}

std::string SocketConnection::Login(const std::string& login, const std::string& password) {
    const std::string json = Request(net_protocol::EncodeRequestFrame(
        "", "login", "", R"({"user": ")" + login + R"(", "pwd": ")" + password + R"("})"));
    const std::string key = "\"sessionId\": \"";
    const size_t start = json.find(key);
    if (start == std::string::npos) return "";
    // The 36 characters after the key are taken as the session id, the length of an id such as the
    // echo server's all-zero one.
    return json.substr(start + key.size(), 36);
}

void SocketConnection::Fail(const char* what) {
    std::fprintf(stderr, "benchmark: %s failed\n", what);
    std::exit(1);
}

void SocketConnection::ReadExactly(char* out, size_t count) {
    while (count > 0) {
        const ssize_t n = recv(fd_, out, count, 0);
        // Zero means the peer closed the connection; like an error, it ends the program.
        if (n <= 0) Fail("recv");
        out += n;
        count -= size_t(n);
    }
}
