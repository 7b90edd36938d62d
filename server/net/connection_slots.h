#pragma once

#include <sys/types.h>

#include <QtGlobal>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "server_limits.h"

// The places of the server's connections: each local user may hold a share of them, only a few of
// which before a login, and all users but root together all places but a few, which only root may take.
// When a newcomer finds no place, a user that holds more connections waiting for a login than the
// newcomer's user will gives one of those up, one that has sent nothing yet: so that a connection that
// types its login keeps its place, and nobody takes one from a user holding as many as it will. A user
// with no connection waiting for a login finds its turn in the line instead: its newcomer waits there,
// unread, and takes the next place that is given back, first come first served (each user has one place
// in the line at most, so that a turn goes to each user in turn). Bookkeeping only: the server tells
// each connection's arrival, its login and its end by an id that grows with each connection, and acts on
// what this answers. Main thread only.
class ConnectionSlots {
  public:
    using id_t = quint64;
    // Whether a connection has sent nothing at all yet; only such a connection is given up for another.
    using Silent = std::function<bool(id_t)>;

    enum class Outcome { kPlaced, kLined, kRefused };
    struct arrival_t {
        Outcome outcome = Outcome::kRefused;
        // For a placed one: the connection that gave its place up for it, which the server closes.
        std::optional<id_t> givenUp;
    };

    explicit ConnectionSlots(const server_limits_t& limits);

    // A new connection `id` of `uid`, not logged in.
    arrival_t Arrive(id_t id, uid_t uid, const Silent& silent);
    // The connection has logged in.
    void LoggedIn(id_t id);
    // The connection has ended, whether it held a place or waited in the line (an id that is neither,
    // a connection given up, changes nothing): the connections of the line that take the places it gave
    // back, in the order they are to be served.
    std::vector<id_t> Leave(id_t id);

  private:
    struct connection_t {
        uid_t uid;
        bool lined = false;
        bool loggedIn = false;
    };
    struct held_t {
        int all = 0;      // places
        int waiting = 0;  // places not logged in
        bool lined = false;
    };

    held_t HeldBy(uid_t uid) const;
    bool WithinItsShare(uid_t uid) const;
    // Whether a free place may go to a connection of `uid`.
    bool MayTake(uid_t uid) const;
    void Place(id_t id, uid_t uid);
    // Forgets a connection that holds a place.
    void Unplace(std::map<id_t, connection_t>::iterator connection);
    // The connection whose place a newcomer of `uid` takes: the oldest silent one of the user holding the
    // most waiting connections, more than `uid` will.
    std::optional<id_t> GivenUpFor(uid_t uid, const Silent& silent) const;
    bool MayLineUp(uid_t uid) const;

    const server_limits_t limits_;
    int taken_ = 0;
    std::map<id_t, connection_t> connections_;  // the oldest first
    std::map<uid_t, held_t> perUser_;
    std::deque<id_t> line_;
};
