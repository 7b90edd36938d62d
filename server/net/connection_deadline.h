#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "server_limits.h"

// The times by which one connection has to have done something to keep its place: finish a frame that
// it began, and log in. Pure: the connection reads the clock and tells after each read what its bytes
// came to; a timer asks for the next deadline.
class ConnectionDeadline {
  public:
    using time_point_t = std::chrono::steady_clock::time_point;
    // kPlace: a connection in line found no place in time (the server keeps that time, not this).
    enum class Lapse { kNone, kFrame, kLogin, kPlace };

    // `start`: when the connection was taken; the login is due from then on.
    ConnectionDeadline(const server_limits_t& limits, time_point_t start);

    // After the connection's bytes were served at `now`: whether a frame was completed, whether part of
    // a frame is waiting (one begun now when a frame was completed before it), whether the connection
    // has logged in, whether the answer to its last request is still being worked out (a login being
    // verified: the time that takes is the server's, and the login is due again once it is answered).
    void Served(time_point_t now, bool frameCompleted, bool partOfAFrameWaiting, bool loggedIn,
                bool answerAwaited);

    // The next moment at which a deadline passes; none when nothing is due.
    std::optional<time_point_t> Next() const;
    // The deadline that has passed at `now`, the frame's first.
    Lapse LapsedAt(time_point_t now) const;

    // What a lapse means, for the log: "no login within 30 s".
    static std::string Describe(Lapse lapse, const server_limits_t& limits);

  private:
    const std::chrono::steady_clock::duration frameDeadline_;
    std::optional<time_point_t> frameDue_;
    std::optional<time_point_t> loginDue_;
    bool answerAwaited_ = false;
};
