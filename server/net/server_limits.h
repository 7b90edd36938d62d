#pragma once

#include <sys/types.h>
#include <QtGlobal>
#include <chrono>

// What one local client can make the server hold.
struct server_limits_t {
    int maxConnections = 128;
    // One local user's connections, so that nobody can take every place from the others' consoles.
    int maxConnectionsPerUser = 16;
    // Those of them that have not logged in: a console opens one for its login. Anyone may connect, so
    // the users without an account must not hold the places of those with one.
    int maxWaitingConnectionsPerUser = 4;
    // The one user held only by the total: root, who can stop the server anyway.
    uid_t uncappedUser = 0;
    // Places of the total that only the uncapped user may take: when all the others together hold
    // every place they can, root's console still gets in.
    int placesKeptForUncappedUser = 8;
    // Connections that found no place and wait, unread, in line for one: one of each user at most
    // (ConnectionSlots).
    int maxConnectionsInLine = 128;
    // A frame begun has to be whole within this, and a connection has to log in within loginDeadline
    // of taking its place; past either it is closed, so that silent connections hold no place for long.
    std::chrono::milliseconds frameDeadline{10000};
    std::chrono::milliseconds loginDeadline{30000};
    // A connection in line is closed when it has found no place within this: longer than the login
    // deadline, so that it outlasts every place held without a login when it came.
    std::chrono::milliseconds lineDeadline{40000};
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
