/*
 * Opens a netfilter log handle and binds it for AF_INET to groups 0 and 100. It asks group 0 for
 * copies of its packets and registers callback_ on it. Run then reads the netlink socket without
 * end and hands each datagram to the library, which calls the callback for group 0. SetUp must run
 * before Run, which uses handle_ and fd_.
 */
#include "nflog_listener.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libnetfilter_log/libnetfilter_log.h>
}

namespace {

constexpr int kRuleLogGroup = 0;
constexpr int kSpareGroup = 100;
constexpr unsigned kCopyRange = 0xffff;
constexpr size_t kReceiveBufferSize = 4096;

// Any failed setup step prints its message and ends the whole process with status 1.
[[noreturn]] void Fail(const char* message) {
    fputs(message, stderr);
    exit(1);
}

}  // namespace

void NflogListener::SetUp() {
    handle_ = nflog_open();
    if (!handle_) Fail("error during nflog_open()\n");

    puts("unbinding existing nf_log handler for AF_INET (if any)");
    if (nflog_unbind_pf(handle_, AF_INET) < 0) Fail("error nflog_unbind_pf()\n");

    puts("binding nfnetlink_log to AF_INET");
    if (nflog_bind_pf(handle_, AF_INET) < 0) Fail("error during nflog_bind_pf()\n");

    puts("binding this socket to group 0");
    nflog_g_handle* ruleGroup = nflog_bind_group(handle_, kRuleLogGroup);
    if (!ruleGroup) Fail("no handle for grup 0\n");

    puts("binding this socket to group 100");
    if (!nflog_bind_group(handle_, kSpareGroup)) Fail("no handle for group 100\n");

    puts("setting copy_packet mode");
    if (nflog_set_mode(ruleGroup, NFULNL_COPY_PACKET, kCopyRange) < 0) Fail("can't set packet copy mode\n");

    // Run reads this descriptor directly with recv rather than through the library's own loop.
    fd_ = nflog_fd(handle_);

    puts("registering callback for group 0");
    nflog_callback_register(ruleGroup, callback_, nullptr);
}

void NflogListener::Run() {
    puts("going into main loop");
    static char buffer[kReceiveBufferSize];
    for (;;) {
        // A failed or empty receive is printed and the loop carries on; nothing in it returns.
        const ssize_t received = recv(fd_, buffer, sizeof buffer, 0);
        if (received > 0) {
            nflog_handle_packet(handle_, buffer, static_cast<int>(received));
        } else {
            printf("Exit with error: %s. rv = %d\n", strerror(errno), static_cast<int>(received));
        }
    }
}
