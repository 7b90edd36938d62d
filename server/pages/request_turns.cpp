/*
 * Keeps the bookkeeping behind RequestTurns: one list of requests in arrival order, each either
 * waiting or running, and a line of turns for every user and account that has requests waiting.
 * Arrive, Start and Leave change the list and then call Line, which keeps the turns in step with
 * what waits. Seat and Next only read the list and the turns, to pick who keeps a waiting place
 * and who starts. Root's requests stay in the list but out of the turns, the pacing and every
 * per-owner count.
 */
#include "request_turns.h"

#include <algorithm>
#include <tuple>

namespace {

// The request `id` of a list of requests, const or not.
template <typename Requests>
auto Find(Requests& requests, quint64 id) {
    return std::find_if(requests.begin(), requests.end(), [id](const auto& r) { return r.id == id; });
}

}  // namespace

RequestTurns::RequestTurns(const shares_t& shares) : shares_(shares), starts_(1, shares.startInterval) {}

void RequestTurns::Arrive(id_t id, const owner_t& owner) {
    requests_.push_back({id, owner, false});
    // The request now counts as waiting, so Line gives its user and account a turn at the end of
    // the line only if they had none; an owner that already waits keeps its older turn.
    Line(owner, false);
}

std::optional<std::vector<RequestTurns::id_t>> RequestTurns::Seat(id_t id) const {
    std::vector<id_t> yielding;
    const auto request = Find(requests_, id);
    // An unknown id and root's requests keep their place at once: the empty vector means seated,
    // with nobody giving way.
    if (request == requests_.end() || request->owner.user == kRoot) return yielding;
    const owner_t& owner = request->owner;
    // The places of the user, shared between its accounts; then those of the account, between its users.
    for (const bool ofUser : {true, false}) {
        if (!ofUser && owner.account.isEmpty()) continue;
        std::map<std::pair<uid_t, QString>, std::vector<id_t>> held;  // by owner, in the order they came
        int taken = 0;
        // Only other waiting requests count, grouped by owner; requests_ is in arrival order, so
        // each group's last id is that owner's newest.
        for (const request_t& other : requests_) {
            if (other.running || other.id == id || other.owner.user == kRoot) continue;
            if (ofUser ? other.owner.user != owner.user : other.owner.account != owner.account) continue;
            held[{other.owner.user, other.owner.account}].push_back(other.id);
            ++taken;
        }
        // Fewer than waitingPerOwner taken means a free place, so this pass makes nobody yield.
        if (taken < shares_.waitingPerOwner) continue;
        const auto mine = held.find({owner.user, owner.account});
        const size_t willHold = (mine == held.end() ? 0 : mine->second.size()) + 1;
        const std::vector<id_t>* most = nullptr;
        // The largest group other than the request's own; of groups of equal size, the first in
        // the map's order wins.
        for (auto it = held.begin(); it != held.end(); ++it) {
            if (it != mine && (!most || it->second.size() > most->size())) most = &it->second;
        }
        // Example with waitingPerOwner 4: user 1000 waits with three requests for account "a" and
        // one for "b", and a new "b" request comes. Then taken is 4, willHold for "b" is 2, and
        // "a" holds 3 > 2, so the newest "a" request gives its place up. With equal holdings the
        // new request is refused.
        if (!most || most->size() <= willHold) return std::nullopt;
        yielding.push_back(most->back());
    }
    return yielding;
}

std::optional<RequestTurns::id_t> RequestTurns::Next(clock_t::time_point now) const {
    const running_t running = CountRunning();
    // With every thread taken nothing starts, root's requests included.
    if (running.all >= shares_.threads) return std::nullopt;
    const request_t* next = nullptr;
    std::tuple<int, quint64, quint64> nextKey;
    for (const request_t& request : requests_) {
        if (request.running) continue;
        // Root's first waiting request goes ahead of all others and skips MayStart, so only the
        // total of threads limits it.
        if (request.owner.user == kRoot) return request.id;
        if (!MayStart(request, running, now)) continue;
        const auto [user, account] = RunningOf(request, running);
        const auto [later, earlier] = Place(request);
        // Lower is sooner: first the running count of user and account together, then the later of
        // their two turns, then the earlier one.
        const std::tuple<int, quint64, quint64> key(user + account, later, earlier);
        // Strictly less: of equals, the one that came first.
        if (!next || key < nextKey) {
            next = &request;
            nextKey = key;
        }
    }
    if (!next) return std::nullopt;
    return next->id;
}

void RequestTurns::Start(id_t id, clock_t::time_point now) {
    const auto request = Find(requests_, id);
    if (request == requests_.end()) return;
    request->running = true;
    // Root's starts are not paced and have no turn to move.
    if (request->owner.user == kRoot) return;
    starts_.Count(request->owner.user, now);
    // Moves the user and account to the end of the line if they still have requests waiting, or
    // out of it if they have none.
    Line(request->owner, true);
}

void RequestTurns::Leave(id_t id) {
    const auto request = Find(requests_, id);
    if (request == requests_.end()) return;
    // The owner is copied before the erase, because the list node that holds it goes away.
    const owner_t owner = request->owner;
    const bool waited = !request->running;
    requests_.erase(request);
    // Only a waiting request's leaving changes what its owner has waiting, so only then is the
    // line redone.
    if (waited) Line(owner, false);
}

std::optional<RequestTurns::clock_t::time_point> RequestTurns::NextSpacedStart(clock_t::time_point now) {
    starts_.Forget(now);
    std::optional<clock_t::time_point> next;
    for (const request_t& request : requests_) {
        if (request.running) continue;
        // Takes the soonest start time still in the future among waiting requests; the result is
        // empty when spacing holds none of them back.
        const clock_t::time_point may = starts_.Earliest(request.owner.user, now);
        if (may > now && (!next || may < *next)) next = may;
    }
    return next;
}

int RequestTurns::Running() const {
    return int(
        std::count_if(requests_.begin(), requests_.end(), [](const request_t& r) { return r.running; }));
}

int RequestTurns::Waiting() const {
    return int(requests_.size()) - Running();
}

RequestTurns::running_t RequestTurns::CountRunning() const {
    running_t running;
    for (const request_t& request : requests_) {
        if (!request.running) continue;
        ++running.all;
        // Root's running requests count toward all threads but toward no user, no account and not
        // byOthers.
        if (request.owner.user == kRoot) continue;
        ++running.byOthers;
        ++running.byUser[request.owner.user];
        if (!request.owner.account.isEmpty()) ++running.byAccount[request.owner.account];
    }
    return running;
}

std::pair<int, int> RequestTurns::RunningOf(const request_t& request, const running_t& running) {
    const auto user = running.byUser.find(request.owner.user);
    // A request with no account counts zero running for its account.
    const auto account = request.owner.account.isEmpty() ? running.byAccount.end()
                                                         : running.byAccount.find(request.owner.account);
    return {user == running.byUser.end() ? 0 : user->second,
            account == running.byAccount.end() ? 0 : account->second};
}

bool RequestTurns::MayStart(const request_t& request, const running_t& running,
                            clock_t::time_point now) const {
    if (starts_.Earliest(request.owner.user, now) > now) return false;
    const auto [user, account] = RunningOf(request, running);
    // Example: with 8 threads, 2 kept for root and 1 for idle owners, an owner with something
    // running starts only while fewer than 5 non-root requests run, and an owner with nothing
    // running while fewer than 6.
    const int kept = user + account > 0 ? shares_.threadsKeptForIdleOwners : 0;
    if (running.byOthers >= shares_.threads - shares_.threadsKeptForRoot - kept) return false;
    // Finally, neither its user nor its account may already run runningPerOwner requests.
    return user < shares_.runningPerOwner && account < shares_.runningPerOwner;
}

std::pair<quint64, quint64> RequestTurns::Place(const request_t& request) const {
    const auto user = userTurns_.find(request.owner.user);
    // An owner that has no turn counts as turn 0, ahead of every owner in the line.
    const quint64 ofUser = user == userTurns_.end() ? 0 : user->second;
    // With no account, the user's turn stands for both places.
    if (request.owner.account.isEmpty()) return {ofUser, ofUser};
    const auto account = accountTurns_.find(request.owner.account);
    const quint64 ofAccount = account == accountTurns_.end() ? 0 : account->second;
    return {std::max(ofUser, ofAccount), std::min(ofUser, ofAccount)};
}

void RequestTurns::Line(const owner_t& owner, bool behindOthers) {
    if (owner.user == kRoot) return;
    const auto place = [&](auto& turns, const auto& key, bool waits) {
        if (!waits) {
            turns.erase(key);
            return;
        }
        // emplace leaves an existing turn alone, so an owner already in the line keeps its turn
        // unless behindOthers moves it. lastTurn_ only grows, so a turn it gives is always the
        // latest.
        const auto [turn, added] = turns.emplace(key, 0);
        if (added || behindOthers) turn->second = ++lastTurn_;
    };
    place(userTurns_, owner.user, WaitingOf(owner, true) > 0);
    if (!owner.account.isEmpty()) place(accountTurns_, owner.account, WaitingOf(owner, false) > 0);
}

// Counts waiting requests, root's apart, that share the owner's user when sameUser is set, or else
// its account.
int RequestTurns::WaitingOf(const owner_t& owner, bool sameUser) const {
    return int(std::count_if(requests_.begin(), requests_.end(), [&](const request_t& r) {
        if (r.running || r.owner.user == kRoot) return false;
        return sameUser ? r.owner.user == owner.user : r.owner.account == owner.account;
    }));
}
