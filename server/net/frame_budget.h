#pragma once

#include <sys/types.h>

#include <QtGlobal>
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "held_bytes.h"
#include "server_limits.h"

// The bytes of the large request frames that the server holds, from the moment it reads one until its answer
// is written: each local user and each account but root's may hold a share of them, and all together the
// total. A frame that does not fit waits unread in its socket until its turn: what is freed goes to the users
// that wait in turns (the one whose last turn lies furthest back first, not the first to ask), a user's own
// frames one after the other. A frame that fits only its user's or its account's share waits for the frames
// of that user or account, and lets the others pass; one that does not fit the total keeps its turn, and
// nobody passes it. A user or an account that holds nothing may always take one frame within the total,
// however large. Root's frames are read at once, counted in the total only. Bookkeeping only: a connection
// asks before it reads a large frame on, and releases the frame once answered or when it ends; Release tells
// the connections whose frames may now be read. Main thread only.
class FrameBudget {
  public:
    // Called for each waiting connection whose frame now holds its share, in the order of the turns.
    using granted_t = std::function<void(quint64 connection)>;

    FrameBudget(const server_limits_t& limits, granted_t granted);

    // Whether the frame of `bytes` bytes of this connection, sent by `user` for `account` (-1: none), may be
    // read now; otherwise it waits for its turn, which `granted` tells. One frame of a connection at a time.
    bool Ask(quint64 connection, uid_t user, qint64 account, qint64 bytes);
    // The connection's frame was answered, or the connection ended: what it held goes to the others' turns;
    // what it waited for is no longer waited for.
    void Release(quint64 connection);

    // The bytes held by everyone.
    qint64 Held() const { return held_.InAll(); }

  private:
    struct frame_t {
        quint64 connection = 0;
        uid_t user = 0;
        qint64 account = -1;
        qint64 bytes = 0;
        quint64 asked = 0;  // the order of the asks
    };

    // Whether the frame fits its user's and its account's shares.
    bool FitsItsShares(const frame_t& frame) const;
    bool FitsTheTotal(const frame_t& frame) const;
    void Hold(const frame_t& frame);
    // Hands what is free to the waiting frames, in turns, as long as the next one fits: their connections.
    std::vector<quint64> GrantInTurns();
    // The user whose turn is next among those whose first waiting frame fits its shares; none.
    const frame_t* NextInTurn() const;

    const server_limits_t limits_;
    const granted_t granted_;
    held_bytes_t held_;
    std::map<uid_t, std::deque<frame_t>> waiting_;
    // When each user's frame was last taken, in the order of the grants; forgotten once nothing is held or
    // waits.
    std::map<uid_t, quint64> lastTurn_;
    quint64 turns_ = 0;
    quint64 asks_ = 0;
};
