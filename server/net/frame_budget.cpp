#include "frame_budget.h"

#include <algorithm>
#include <tuple>
#include <vector>

namespace {

// Whether `bytes` more fit beside `held` within `limit`; a holder of nothing takes one frame of any size.
bool Fits(qint64 held, qint64 bytes, qint64 limit) {
    return held == 0 || held + bytes <= limit;
}

template <typename Key>
qint64 HeldBy(const std::map<Key, qint64>& held, const Key& key) {
    const auto found = held.find(key);
    return found == held.end() ? 0 : found->second;
}

template <typename Key>
void Subtract(std::map<Key, qint64>& held, const Key& key, qint64 bytes) {
    const auto found = held.find(key);
    if (found == held.end()) return;
    found->second -= bytes;
    if (found->second <= 0) held.erase(found);
}

}  // namespace

FrameBudget::FrameBudget(const server_limits_t& limits, granted_t granted)
    : limits_(limits), granted_(std::move(granted)) {}

bool FrameBudget::FitsItsShares(const frame_t& frame) const {
    if (frame.user == limits_.uncappedUser) return true;
    return Fits(HeldBy(heldByUser_, frame.user), frame.bytes, limits_.frameBytesPerUser) &&
           (frame.account < 0 ||
            Fits(HeldBy(heldByAccount_, frame.account), frame.bytes, limits_.frameBytesPerAccount));
}

bool FrameBudget::FitsTheTotal(const frame_t& frame) const {
    return frame.user == limits_.uncappedUser || Fits(heldInAll_, frame.bytes, limits_.frameBytesInAll);
}

void FrameBudget::Hold(const frame_t& frame) {
    held_[frame.connection] = frame;
    heldInAll_ += frame.bytes;
    if (frame.user == limits_.uncappedUser) return;
    heldByUser_[frame.user] += frame.bytes;
    if (frame.account >= 0) heldByAccount_[frame.account] += frame.bytes;
}

bool FrameBudget::Ask(quint64 connection, uid_t user, qint64 account, qint64 bytes) {
    if (held_.count(connection)) return true;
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
    for (quint64 other : granted) {
        if (other != connection) granted_(other);
    }
    return held_.count(connection) > 0;
}

void FrameBudget::Release(quint64 connection) {
    const auto found = held_.find(connection);
    if (found != held_.end()) {
        const frame_t& frame = found->second;
        heldInAll_ -= frame.bytes;
        if (frame.user != limits_.uncappedUser) {
            Subtract(heldByUser_, frame.user, frame.bytes);
            if (frame.account >= 0) Subtract(heldByAccount_, frame.account, frame.bytes);
        }
        held_.erase(found);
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
    if (held_.empty() && waiting_.empty()) lastTurn_.clear();
}

const FrameBudget::frame_t* FrameBudget::NextInTurn() const {
    const frame_t* next = nullptr;
    std::tuple<quint64, quint64> nextOrder;
    for (const auto& [user, frames] : waiting_) {
        const frame_t& first = frames.front();
        if (!FitsItsShares(first)) continue;
        const auto turn = lastTurn_.find(user);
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
        if (!FitsTheTotal(*next)) break;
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
