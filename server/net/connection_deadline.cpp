/*
 * Tracks one connection's frame and login deadlines from what it reports after each read, gives
 * the earliest one due and the one that has passed, and words a lapse for the log.
 */
#include "connection_deadline.h"

#include <algorithm>
#include <cstdio>

namespace {

std::string Seconds(std::chrono::milliseconds duration) {
    char text[32];
    // %g drops trailing zeros: 30000 ms gives "30 s", 1500 ms gives "1.5 s".
    std::snprintf(text, sizeof text, "%g s", double(duration.count()) / 1000);
    return text;
}

}  // namespace

ConnectionDeadline::ConnectionDeadline(const server_limits_t& limits, time_point_t start)
    : frameDeadline_(limits.frameDeadline), loginDue_(start + limits.loginDeadline) {}

void ConnectionDeadline::Served(time_point_t now, bool frameCompleted, bool partOfAFrameWaiting,
                                bool loggedIn, bool answerAwaited) {
    if (loggedIn) loginDue_.reset();
    answerAwaited_ = answerAwaited;
    if (!partOfAFrameWaiting) {
        frameDue_.reset();
    } else if (frameCompleted || !frameDue_) {
        frameDue_ = now + frameDeadline_;
    }
}

std::optional<ConnectionDeadline::time_point_t> ConnectionDeadline::Next() const {
    // An awaited answer suspends the login deadline without clearing it, so the same time applies
    // again once answered.
    const std::optional<time_point_t> loginDue = answerAwaited_ ? std::nullopt : loginDue_;
    if (frameDue_ && loginDue) return std::min(*frameDue_, *loginDue);
    return frameDue_ ? frameDue_ : loginDue;
}

ConnectionDeadline::Lapse ConnectionDeadline::LapsedAt(time_point_t now) const {
    if (frameDue_ && now >= *frameDue_) return Lapse::kFrame;
    if (loginDue_ && !answerAwaited_ && now >= *loginDue_) return Lapse::kLogin;
    return Lapse::kNone;
}

std::string ConnectionDeadline::Describe(Lapse lapse, const server_limits_t& limits) {
    switch (lapse) {
        case Lapse::kFrame:
            return "a frame not finished within " + Seconds(limits.frameDeadline);
        case Lapse::kLogin:
            return "no login within " + Seconds(limits.loginDeadline);
        case Lapse::kPlace:
            return "no place within " + Seconds(limits.lineDeadline);
        case Lapse::kNone:
            break;
    }
    return "no deadline passed";
}
