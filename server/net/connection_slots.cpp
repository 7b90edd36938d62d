#include "connection_slots.h"

ConnectionSlots::ConnectionSlots(const server_limits_t& limits) : limits_(limits) {}

int ConnectionSlots::HeldBy(uid_t uid) const {
    const auto found = perUser_.find(uid);
    return found == perUser_.end() ? 0 : found->second;
}

bool ConnectionSlots::Take(uid_t uid) {
    if (taken_ >= limits_.maxConnections) return false;
    if (uid != limits_.uncappedUser) {
        const int takenByOthers = taken_ - HeldBy(limits_.uncappedUser);
        if (takenByOthers >= limits_.maxConnections - limits_.placesKeptForUncappedUser) return false;
        if (HeldBy(uid) >= limits_.maxConnectionsPerUser) return false;
    }
    ++taken_;
    ++perUser_[uid];
    return true;
}

void ConnectionSlots::Release(uid_t uid) {
    const auto found = perUser_.find(uid);
    if (found == perUser_.end()) return;
    --taken_;
    if (--found->second == 0) perUser_.erase(found);
}
