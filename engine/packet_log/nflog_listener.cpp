#include "nflog_listener.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <vector>

extern "C" {
#include <libnetfilter_log/libnetfilter_log.h>
}

#include "engine_log.h"
#include "flood_thread.h"
#include "packet_log_parser.h"
#include "traffic_log_summary.h"

namespace {

constexpr int kRuleLogGroup = 0;
constexpr int kSpareGroup = 100;

bool Fail(const char* message) {
    EngineLog::Error("%s", message);
    return false;
}

}  // namespace

bool NflogListener::SetUp() {
    handle_ = nflog_open();
    if (!handle_) return Fail("error during nflog_open()\n");
    // The library opens its socket without close-on-exec. A child that kept it would hold the groups
    // bound below past the engine's end, and the next engine could not bind them.
    fd_ = nflog_fd(handle_);
    if (fcntl(fd_, F_SETFD, FD_CLOEXEC) != 0) return Fail("cannot mark the NFLOG socket close-on-exec\n");

    EngineLog::Info("unbinding existing nf_log handler for AF_INET (if any)\n");
    if (nflog_unbind_pf(handle_, AF_INET) < 0) return Fail("error nflog_unbind_pf()\n");

    EngineLog::Info("binding nfnetlink_log to AF_INET\n");
    if (nflog_bind_pf(handle_, AF_INET) < 0) return Fail("error during nflog_bind_pf()\n");

    EngineLog::Info("binding this socket to group 0\n");
    nflog_g_handle* ruleGroup = nflog_bind_group(handle_, kRuleLogGroup);
    if (!ruleGroup) return Fail("no handle for grup 0\n");

    EngineLog::Info("binding this socket to group 100\n");
    if (!nflog_bind_group(handle_, kSpareGroup)) return Fail("no handle for group 100\n");

    EngineLog::Info("setting copy_packet mode\n");
    // Only the bytes that parsing reads: a large packet then never swells a message, and one
    // message never crowds the others of its batch out of the receive buffer.
    if (nflog_set_mode(ruleGroup, NFULNL_COPY_PACKET, packet_log::kCopyRange) < 0) {
        return Fail("can't set packet copy mode\n");
    }

    RaiseSocketBuffer();

    EngineLog::Info("registering callback for group 0\n");
    nflog_callback_register(ruleGroup, callback_, nullptr);
    return true;
}

void NflogListener::RaiseSocketBuffer() {
    const int size = kSocketBufferSize;
    // The forcing variant passes the system's limit, which root may do.
    if (setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) == 0) return;
    if (setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size) != 0) {
        EngineLog::Warning("Cannot raise the NFLOG socket buffer: %s\n", strerror(errno));
    }
}

void NflogListener::StartReceiving() {
    receiver_ = std::thread([this] {
        flood_thread::Enter("packet log");
        try {
            Receive();
        } catch (const std::exception& e) {
            // Without its packet log the engine does not run: it ends as when the set-up fails.
            EngineLog::Error("Packet-log loop stopped: %s\n", e.what());
            exit_(1);
        }
    });
}

void NflogListener::Run() {
    EngineLog::Info("going into main loop\n");
    // The receiving thread never ends; neither does the engine but by exiting.
    receiver_.join();
    for (;;) pause();
}

void NflogListener::Receive() {
    std::vector<char> buffer(kReceiveBufferSize);
    for (;;) {
        // MSG_TRUNC makes recv report a datagram's real length, so a cut one is seen, not parsed.
        const ssize_t received = recv(fd_, buffer.data(), buffer.size(), MSG_TRUNC);
        if (received > static_cast<ssize_t>(buffer.size())) {
            EngineLog::Warning("NFLOG datagram of %zd bytes exceeds the %zu-byte buffer, skipping it\n",
                               received, buffer.size());
        } else if (received > 0) {
            nflog_handle_packet(handle_, buffer.data(), static_cast<int>(received));
        } else if (received < 0 && errno == ENOBUFS) {
            // The kernel had to drop messages: the socket was full. Count every overrun.
            ++overruns_;
            traffic_journal::Summary().CountOverrun();
            EngineLog::Error("NFLOG socket overrun: logged packets were lost (%llu overruns so far)\n",
                             static_cast<unsigned long long>(overruns_));
        } else if (!(received < 0 && errno == EINTR)) {
            // Nothing exits, whatever the words say: the failed receive is logged and the next one tried.
            EngineLog::Error("Exit with error: %s. rv = %d\n", strerror(errno), static_cast<int>(received));
        }
    }
}
