#pragma once

#include <sys/types.h>

#include <map>

#include "server_limits.h"

// The places of the server's connections: each local user may hold a share of them, and all users but
// root together all places but a few, which only root may take. Bookkeeping only: the server takes a
// place before it keeps a connection and gives it back when the connection ends. Main thread only.
class ConnectionSlots {
  public:
    explicit ConnectionSlots(const server_limits_t& limits);

    // Takes a place for a new connection of `uid`; false when there is none for it.
    bool Take(uid_t uid);
    // Gives back the place of an ended connection of `uid`.
    void Release(uid_t uid);

  private:
    int HeldBy(uid_t uid) const;

    const server_limits_t limits_;
    int taken_ = 0;
    std::map<uid_t, int> perUser_;
};
