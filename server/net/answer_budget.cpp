/*
 * Counts, per user and in all, the answer bytes each connection holds beyond a small answer. Ask
 * tests the user's share on the live counts. It then cuts the connections that Yielding picks, on
 * a copy, until the total fits, and keeps the copy and calls cutOff_ only if it does; otherwise
 * nothing changes.
 */
#include "answer_budget.h"

#include <algorithm>
#include <tuple>
#include <utility>

AnswerBudget::AnswerBudget(const server_limits_t& limits, cut_off_t cutOff)
    : limits_(limits), cutOff_(std::move(cutOff)), shares_(limits.uncappedUser) {}

qint64 AnswerBudget::Shared(qint64 held) const {
    return std::max<qint64>(0, held - limits_.smallAnswer);
}

bool AnswerBudget::Serves(uid_t user, qint64 held) const {
    return user == limits_.uncappedUser || held <= limits_.smallAnswer;
}

bool AnswerBudget::Ask(quint64 connection, uid_t user, qint64 held, qint64 answer) {
    if (user == limits_.uncappedUser || answer <= limits_.smallAnswer) return true;
    // The growth in counted bytes, e.g. smallAnswer 100, held 30, answer 150: Shared(180) -
    // Shared(30) = 80 - 0 = 80.
    const qint64 more = Shared(held + answer) - Shared(held);
    if (more == 0) return true;
    if (!held_bytes_t::Fits(shares_.OfUser(user), more, limits_.answerBytesPerUser)) return false;
    // Tried on a copy first: nobody is cut off for an answer that does not fit even then.
    held_bytes_t shares = shares_;
    std::vector<quint64> cut;
    while (!held_bytes_t::Fits(shares.InAll(), more, limits_.answerBytesInAll)) {
        const std::optional<quint64> yielding = Yielding(shares, user, more);
        if (!yielding) return false;
        shares.Forget(*yielding);
        cut.push_back(*yielding);
    }
    shares.Set(connection, user, -1, Shared(held + answer));
    shares_ = std::move(shares);
    // The callbacks run only once shares_ already holds the new state without the cut connections.
    for (quint64 other : cut) cutOff_(other);
    return true;
}

void AnswerBudget::Holding(quint64 connection, uid_t user, qint64 held) {
    if (user == limits_.uncappedUser) return;
    shares_.Set(connection, user, -1, Shared(held));
}

std::optional<quint64> AnswerBudget::Yielding(const held_bytes_t& shares, uid_t user, qint64 bytes) const {
    const qint64 then = shares.OfUser(user) + bytes;
    std::optional<quint64> yielding;
    std::tuple<qint64, qint64, quint64> most;
    for (const auto& [connection, holder] : shares.Holders()) {
        const qint64 ofUser = shares.OfUser(holder.user);
        if (holder.user == user || ofUser <= then) continue;
        // The most of the user, the most of the connection, the longest held (the smallest order).
        const std::tuple<qint64, qint64, quint64> order(ofUser, holder.bytes, ~holder.since);
        if (yielding && order <= most) continue;
        yielding = connection;
        most = order;
    }
    return yielding;
}
