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
    // Answers written but not yet read by the client, on one connection: a client past it is cut off. No
    // answer is longer.
    qint64 maxUnreadOutput = 32 << 20;
    // The answers that the server holds until their clients read them (AnswerBudget): a connection is served
    // its next request only while its own come to at most smallAnswer (root's: always), so that all of them
    // together hold at most twice that for each place besides one answer each; what a connection holds beyond
    // smallAnswer counts against the shares of one local user and of everyone. The console reads every answer
    // before it asks again, and only lists (a journal's 10,000 rows: a few megabytes) come near the shares;
    // a client that sends many requests at once reads while it sends.
    qint64 smallAnswer = 64 << 10;
    qint64 answerBytesPerUser = 32 << 20;
    qint64 answerBytesInAll = 128 << 20;
    // Bytes the socket layer buffers before our frame loop takes them: also what a connection whose frame
    // waits for the frame budget holds besides that frame's first bytes.
    qint64 socketReadBuffer = 64 << 10;
    // A request frame of at most this many bytes, header included, is read as it comes: every connection may
    // hold one, so together they are bounded by the places. A larger one is read on only once it holds its
    // share of the frame budget (FrameBudget), until its answer is written; meanwhile the rest of it waits
    // unread in its socket, which holds its sender back.
    qint64 smallFrame = 64 << 10;
    // The frame budget: the bytes of large frames that one local user, one account, and everyone together
    // may hold (root: only the last). A request of 16 MiB costs its reader a few times its size (the text,
    // the JSON read from it, the page's values), and nothing the console sends comes near a large frame.
    qint64 frameBytesPerUser = 32 << 20;
    qint64 frameBytesPerAccount = 32 << 20;
    qint64 frameBytesInAll = 64 << 20;
    // A request frame, header included, on a connection where nobody has logged in yet: a login
    // needs a few hundred bytes, and anyone may connect.
    quint64 maxFrameBeforeLogin = 64 << 10;
    // Refused requests one after the other, after which the connection is closed.
    int maxRefusalsInARow = 10;
};
