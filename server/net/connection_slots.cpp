/*
 * Decides each arrival in this order: a free place, the place of a silent unlogged connection
 * given up by another user, a turn in the line, or refusal. The count of places taken, each user's
 * places and unlogged places, and each connection's state change together in Place, Unplace,
 * LoggedIn and Leave. Leave hands a freed place to the line's front while the front may take one.
 */
#include "connection_slots.h"

#include <algorithm>

ConnectionSlots::ConnectionSlots(const server_limits_t& limits) : limits_(limits) {}

ConnectionSlots::held_t ConnectionSlots::HeldBy(uid_t uid) const {
    const auto found = perUser_.find(uid);
    // An unknown user reads as holding nothing, and the lookup inserts no entry.
    return found == perUser_.end() ? held_t() : found->second;
}

bool ConnectionSlots::WithinItsShare(uid_t uid) const {
    if (uid == limits_.uncappedUser) return true;
    const held_t held = HeldBy(uid);
    // Counted before one more is added.
    return held.all < limits_.maxConnectionsPerUser && held.waiting < limits_.maxWaitingConnectionsPerUser;
}

bool ConnectionSlots::MayTake(uid_t uid) const {
    if (taken_ >= limits_.maxConnections || !WithinItsShare(uid)) return false;
    if (uid == limits_.uncappedUser) return true;
    const int takenByOthers = taken_ - HeldBy(limits_.uncappedUser).all;
    // E.g. with maxConnections 10 and 2 kept, users other than root may take a place only while
    // they hold at most 7 together.
    return takenByOthers < limits_.maxConnections - limits_.placesKeptForUncappedUser;
}

void ConnectionSlots::Place(id_t id, uid_t uid) {
    ++taken_;
    held_t& held = perUser_[uid];
    ++held.all;
    ++held.waiting;
    connections_[id] = {uid};
}

void ConnectionSlots::Unplace(std::map<id_t, connection_t>::iterator connection) {
    --taken_;
    const auto user = perUser_.find(connection->second.uid);
    held_t& held = user->second;
    --held.all;
    if (!connection->second.loggedIn) --held.waiting;
    // The entry also carries the user's turn in the line, so it stays while that is held.
    if (held.all == 0 && !held.lined) perUser_.erase(user);
    connections_.erase(connection);
}

std::optional<ConnectionSlots::id_t> ConnectionSlots::GivenUpFor(uid_t uid, const Silent& silent) const {
    if (uid == limits_.uncappedUser || !WithinItsShare(uid)) return std::nullopt;
    const int will = HeldBy(uid).waiting + 1;
    std::optional<id_t> chosen;
    // will counts the newcomer itself, and a user is passed over unless it holds more. With will
    // 2, a user at 2 keeps its connections and one at 3 gives one up.
    int chosenWaiting = will;
    // The oldest first: among users holding as many, the one whose silent connection is the oldest.
    for (const auto& [id, connection] : connections_) {
        if (connection.lined || connection.loggedIn || connection.uid == limits_.uncappedUser) continue;
        const int waiting = HeldBy(connection.uid).waiting;
        // The strict comparison keeps the oldest id among tied users; silent is asked only for a
        // connection that would be chosen.
        if (waiting <= chosenWaiting || !silent(id)) continue;
        chosen = id;
        chosenWaiting = waiting;
    }
    return chosen;
}

bool ConnectionSlots::MayLineUp(uid_t uid) const {
    if (uid == limits_.uncappedUser || !WithinItsShare(uid)) return false;
    const held_t held = HeldBy(uid);
    return held.waiting == 0 && !held.lined && int(line_.size()) < limits_.maxConnectionsInLine;
}

ConnectionSlots::arrival_t ConnectionSlots::Arrive(id_t id, uid_t uid, const Silent& silent) {
    arrival_t arrival;
    if (MayTake(uid)) {
        Place(id, uid);
        arrival.outcome = Outcome::kPlaced;
    } else if (const std::optional<id_t> givenUp = GivenUpFor(uid, silent)) {
        // The given-up entry is removed here, so a later Leave for it changes nothing; its place
        // goes straight to the newcomer.
        Unplace(connections_.find(*givenUp));
        Place(id, uid);
        arrival.outcome = Outcome::kPlaced;
        arrival.givenUp = givenUp;
    } else if (MayLineUp(uid)) {
        connections_[id] = {uid, true};
        perUser_[uid].lined = true;
        line_.push_back(id);
        arrival.outcome = Outcome::kLined;
    }
    return arrival;
}

void ConnectionSlots::LoggedIn(id_t id) {
    const auto found = connections_.find(id);
    // Ignoring these ids means waiting drops at most once per connection.
    if (found == connections_.end() || found->second.lined || found->second.loggedIn) return;
    found->second.loggedIn = true;
    --perUser_[found->second.uid].waiting;
}

std::vector<ConnectionSlots::id_t> ConnectionSlots::Leave(id_t id) {
    const auto found = connections_.find(id);
    if (found == connections_.end()) return {};
    if (found->second.lined) {
        const uid_t uid = found->second.uid;
        line_.erase(std::find(line_.begin(), line_.end(), id));
        connections_.erase(found);
        held_t& held = perUser_[uid];
        held.lined = false;
        if (held.all == 0) perUser_.erase(uid);
        return {};
    }
    Unplace(found);
    std::vector<id_t> placed;
    while (!line_.empty()) {
        const id_t next = line_.front();
        const uid_t uid = connections_.at(next).uid;
        // First come first served: a front that may not take a place holds back everyone behind
        // it.
        if (!MayTake(uid)) break;
        line_.pop_front();
        connections_.erase(next);
        perUser_[uid].lined = false;
        Place(next, uid);
        placed.push_back(next);
    }
    return placed;
}
