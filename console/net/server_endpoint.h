#pragma once

#include <sys/types.h>
#include <QString>

#include "meeting_points.h"

// Where the console finds its server, whom it trusts to be the server and how long it waits for it.
// Only the defaults serve a real console; the tests point a client at a server of their own.
struct server_endpoint_t {
    // Names the server's socket; it and its folder must belong to `ownerUid` and be writable by nobody else.
    QString pathFile = QLatin1String(meeting_points::kSocketFolder) + '/' +
                       QLatin1String(meeting_points::kSocketPathFileName);
    // The only name the path file may give.
    QString socketName =
        QLatin1String(meeting_points::kSocketFolder) + '/' + QLatin1String(meeting_points::kSocketName);
    // Owner of the folder and the path file, and the user the process at the other end must run as.
    uid_t ownerUid = 0;
    int connectWaitMs = 60000;
    // Each wait for answer data; longer than the slowest page of the server (about 31 s).
    int answerWaitMs = 35000;
};
