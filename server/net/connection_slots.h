#pragma once

#include <sys/types.h>

#include <map>
#include <optional>

#include "server_limits.h"

// The places of the server's connections: each local user may hold a share of them, only a few of
// which before a login, and all users but root together all places but a few, which only root may take.
// When a user finds no place only because the others hold them all, one that holds more connections
// waiting for a login than it does gives one of those up, so that anyone who logs in finds a place
// while the places are not all held by logged-in connections. Bookkeeping only: the server takes a place
// before it keeps a connection, tells when the connection logs in, and gives the place back when the
// connection ends. Main thread only.
class ConnectionSlots {
  public:
    explicit ConnectionSlots(const server_limits_t& limits);

    // Takes a place for a new connection of `uid`, not logged in yet; false when there is none for it.
    bool Take(uid_t uid);
    // For a user that Take refused: the user that is to give up a place of a connection not logged in
    // for it, the one that holds the most such connections, if that is more than `uid` holds; nothing
    // when `uid` has used up a share of its own, or nobody holds more.
    std::optional<uid_t> Yielding(uid_t uid) const;
    // A connection of `uid` has logged in.
    void LoggedIn(uid_t uid);
    // Gives back the place of an ended connection of `uid`, which had logged in or not.
    void Release(uid_t uid, bool loggedIn);

  private:
    struct held_t {
        int all = 0;
        int waiting = 0;  // not logged in
    };

    held_t HeldBy(uid_t uid) const;
    bool WithinItsShare(uid_t uid) const;

    const server_limits_t limits_;
    int taken_ = 0;
    std::map<uid_t, held_t> perUser_;
};
