#pragma once

#include <sys/types.h>
#include <QtGlobal>

// What one local client can make the server hold.
struct server_limits_t {
    int maxConnections = 128;
    // One local user's connections, so that nobody can take every place from the others' consoles.
    int maxConnectionsPerUser = 16;
    // The one user held only by the total: root, who can stop the server anyway.
    uid_t uncappedUser = 0;
    // Answers written but not yet read by the client; a client past it is cut off.
    qint64 maxUnreadOutput = 32 << 20;
    // Bytes the socket layer buffers before our frame loop takes them.
    qint64 socketReadBuffer = 1 << 20;
    // A request frame, header included, on a connection where nobody has logged in yet: a login
    // needs a few hundred bytes, and anyone may connect.
    quint64 maxFrameBeforeLogin = 64 << 10;
    // Refused requests one after the other, after which the connection is closed.
    int maxRefusalsInARow = 10;
};
