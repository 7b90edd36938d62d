#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <chrono>
#include <optional>

#include "fs_identity.h"

#include "wire_format.h"

namespace net_protocol {

// One decoded request.
struct CommandData {
    QString sessionId;
    QString pageName;
    QString action;
    QByteArray data;  // the request's JSON text, as received
    // Who sent it: the identity of the process at the other end of the connection, as the kernel
    // reported it when the connection was made; none when it could not tell.
    std::optional<fs_identity_t> peer = std::nullopt;

    // When the server read it: its answer is due from then on.
    std::chrono::steady_clock::time_point arrival = std::chrono::steady_clock::now();

    // The local account that sent it (the peer's uid), or uid_t(-1) when the kernel could not tell.
    uid_t PeerAccount() const { return UidOf(peer); }

    // The request of a complete frame read from `bytes` (the buffer the frame was read from).
    static CommandData FromFrame(const unsigned char* bytes, const request_frame_t& frame);
    // The same for a buffer that holds this one frame and nothing else: the data keeps its bytes, moved to
    // the front, rather than a copy of them (a frame may be megabytes).
    static CommandData FromFrame(QByteArray frameBytes, const request_frame_t& frame);
};

}  // namespace net_protocol
