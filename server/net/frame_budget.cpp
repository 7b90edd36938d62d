/*
 * Ask holds root's frames at once and otherwise queues the frame under its user, then GrantInTurns
 * moves waiting frames into held_ while they fit. Release frees a holder or drops a queued frame,
 * then grants again. Each grant is reported through granted_, except the asker's own, which Ask
 * returns instead. lastTurn_ and turns_ order users between grants, and asks_ orders frames.
 */
#include "frame_budget.h"

#include <algorithm>
#include <tuple>
#include <vector>

FrameBudget::FrameBudget(const server_limits_t& limits, granted_t granted)
    : limits_(limits), granted_(std::move(granted)), held_(limits.uncappedUser) {}

bool FrameBudget::FitsItsShares(const frame_t& frame) const {
    if (frame.user == limits_.uncappedUser) return true;
    return held_bytes_t::Fits(held_.OfUser(frame.user), frame.bytes, limits_.frameBytesPerUser) &&
           (frame.account < 0 ||
            held_bytes_t::Fits(held_.OfAccount(frame.account), frame.bytes, limits_.frameBytesPerAccount));
}

bool FrameBudget::FitsTheTotal(const frame_t& frame) const {
    return frame.user == limits_.uncappedUser ||
           held_bytes_t::Fits(held_.InAll(), frame.bytes, limits_.frameBytesInAll);
}

void FrameBudget::Hold(const frame_t& frame) {
    held_.Set(frame.connection, frame.user, frame.account, frame.bytes);
}

bool FrameBudget::Ask(quint64 connection, uid_t user, qint64 account, qint64 bytes) {
    // A connection that already holds is let through without its bytes being counted again.
    if (held_.OfConnection(connection) > 0) return true;
    // A connection that is already waiting gets false again, instead of having a second frame
    // queued.
    for (const auto& [waiter, frames] : waiting_) {
        for (const frame_t& frame : frames)
            if (frame.connection == connection) return false;
    }
    const frame_t frame{connection, user, account, bytes, ++asks_};
    if (user == limits_.uncappedUser) {
        Hold(frame);
        return true;
    }
    // In line with those who wait: a newcomer does not pass a frame whose turn comes first.
    waiting_[user].push_back(frame);
    const std::vector<quint64> granted = GrantInTurns();
    // The asker's own grant is its return value, so only the other connections are told.
    for (quint64 other : granted) {
        if (other != connection) granted_(other);
    }
    return held_.OfConnection(connection) > 0;
}

void FrameBudget::Release(quint64 connection) {
    if (held_.OfConnection(connection) > 0) {
        held_.Forget(connection);
    } else {
        for (auto user = waiting_.begin(); user != waiting_.end(); ++user) {
            std::deque<frame_t>& frames = user->second;
            const auto waiter = std::find_if(frames.begin(), frames.end(), [&](const frame_t& frame) {
                return frame.connection == connection;
            });
            if (waiter == frames.end()) continue;
            frames.erase(waiter);
            if (frames.empty()) waiting_.erase(user);
            break;
        }
    }
    for (quint64 other : GrantInTurns()) granted_(other);
    // Once nothing is held or waits, past turns no longer rank anyone first or last.
    if (held_.Holders().empty() && waiting_.empty()) lastTurn_.clear();
}

const FrameBudget::frame_t* FrameBudget::NextInTurn() const {
    const frame_t* next = nullptr;
    std::tuple<quint64, quint64> nextOrder;
    for (const auto& [user, frames] : waiting_) {
        const frame_t& first = frames.front();
        if (!FitsItsShares(first)) continue;
        const auto turn = lastTurn_.find(user);
        // A user with no recorded turn ranks 0, ahead of every user granted before, and the ask
        // number breaks ties. Example: users at turns 0 and 5 whose frames asked 9 and 2 yield (0,
        // 9) and (5, 2), so the first user wins.
        const std::tuple<quint64, quint64> order(turn == lastTurn_.end() ? 0 : turn->second, first.asked);
        if (next && nextOrder <= order) continue;
        next = &first;
        nextOrder = order;
    }
    return next;
}

std::vector<quint64> FrameBudget::GrantInTurns() {
    std::vector<quint64> granted;
    while (const frame_t* next = NextInTurn()) {
        // Stopping here rather than skipping keeps the turn: no later frame passes one that fits
        // its shares but not the total.
        if (!FitsTheTotal(*next)) break;
        // The frame is copied before pop_front, which would leave next pointing at a removed
        // element.
        const frame_t frame = *next;
        auto user = waiting_.find(frame.user);
        user->second.pop_front();
        if (user->second.empty()) waiting_.erase(user);
        Hold(frame);
        lastTurn_[frame.user] = ++turns_;
        granted.push_back(frame.connection);
    }
    return granted;
}
