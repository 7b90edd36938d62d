#include "connection_slots.h"

ConnectionSlots::ConnectionSlots(const server_limits_t& limits) : limits_(limits) {}

ConnectionSlots::held_t ConnectionSlots::HeldBy(uid_t uid) const {
    const auto found = perUser_.find(uid);
    return found == perUser_.end() ? held_t() : found->second;
}

bool ConnectionSlots::WithinItsShare(uid_t uid) const {
    if (uid == limits_.uncappedUser) return true;
    const held_t held = HeldBy(uid);
    return held.all < limits_.maxConnectionsPerUser && held.waiting < limits_.maxWaitingConnectionsPerUser;
}

bool ConnectionSlots::Take(uid_t uid) {
    if (taken_ >= limits_.maxConnections || !WithinItsShare(uid)) return false;
    if (uid != limits_.uncappedUser) {
        const int takenByOthers = taken_ - HeldBy(limits_.uncappedUser).all;
        if (takenByOthers >= limits_.maxConnections - limits_.placesKeptForUncappedUser) return false;
    }
    ++taken_;
    held_t& held = perUser_[uid];
    ++held.all;
    ++held.waiting;
    return true;
}

std::optional<uid_t> ConnectionSlots::Yielding(uid_t uid) const {
    if (uid == limits_.uncappedUser || !WithinItsShare(uid)) return std::nullopt;
    std::optional<uid_t> most;
    int mostWaiting = HeldBy(uid).waiting;
    for (const auto& [other, held] : perUser_) {
        if (other == limits_.uncappedUser || held.waiting <= mostWaiting) continue;
        most = other;
        mostWaiting = held.waiting;
    }
    return most;
}

void ConnectionSlots::LoggedIn(uid_t uid) {
    const auto found = perUser_.find(uid);
    if (found != perUser_.end() && found->second.waiting > 0) --found->second.waiting;
}

void ConnectionSlots::Release(uid_t uid, bool loggedIn) {
    const auto found = perUser_.find(uid);
    if (found == perUser_.end()) return;
    --taken_;
    held_t& held = found->second;
    if (!loggedIn && held.waiting > 0) --held.waiting;
    if (--held.all == 0) perUser_.erase(found);
}
