// The reference for the socket benchmarks: a server that does nothing but the framing. One thread polls every
// connection, as the management server's one event loop does, reads each request frame with the product's
// frame reader and answers it at once with a fixed answer of the size of a "userinfo" answer (it carries a
// session id, so that the benchmark's login passes). Runs until killed.
//   socket_echo_server SOCKET_PATH
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "wire_format.h"

namespace {

constexpr size_t kMaxClients = 256;

struct client_t {
    int fd;
    std::vector<unsigned char> pending;
};

bool SendAll(int fd, const std::string& bytes) {
    for (size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += size_t(n);
    }
    return true;
}

// Serves every complete frame in the client's buffer; false when the connection must close.
bool Serve(client_t& client, const std::string& answer) {
    for (;;) {
        net_protocol::request_frame_t frame;
        switch (net_protocol::ReadRequestFrame(client.pending.data(), client.pending.size(), frame)) {
            case net_protocol::FrameStatus::kIncomplete:
                return true;
            case net_protocol::FrameStatus::kComplete:
                if (!SendAll(client.fd, answer)) return false;
                client.pending.erase(client.pending.begin(), client.pending.begin() + long(frame.frameSize));
                break;
            default:
                return false;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: socket_echo_server SOCKET_PATH\n");
        return 2;
    }
    const std::string json =
        R"({"success": true, "sessionId": "00000000-0000-0000-0000-000000000000", "uid": 1, "login": "bench", )"
        R"("name": "bench", "role": 1})";
    const auto header = net_protocol::EncodeAnswerHeader(uint32_t(json.size()));
    const std::string answer = std::string(header.begin(), header.end()) + json;

    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, argv[1], sizeof address.sun_path - 1);
    unlink(argv[1]);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 64) != 0) {
        std::perror("socket_echo_server");
        return 1;
    }
    std::vector<client_t> clients;
    std::vector<pollfd> polled;
    for (;;) {
        polled.assign(1, pollfd{listener, POLLIN, 0});
        for (const client_t& client : clients) polled.push_back(pollfd{client.fd, POLLIN, 0});
        if (poll(polled.data(), polled.size(), -1) < 0) continue;
        for (size_t i = clients.size(); i-- > 0;) {
            if (!(polled[i + 1].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            unsigned char buffer[65536];
            const ssize_t n = recv(clients[i].fd, buffer, sizeof buffer, 0);
            if (n > 0) clients[i].pending.insert(clients[i].pending.end(), buffer, buffer + n);
            if (n <= 0 || !Serve(clients[i], answer)) {
                close(clients[i].fd);
                clients.erase(clients.begin() + long(i));
            }
        }
        if ((polled[0].revents & POLLIN) && clients.size() < kMaxClients) {
            const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) clients.push_back(client_t{fd, {}});
        }
    }
}
