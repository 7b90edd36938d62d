#pragma once

#include <sys/types.h>

#include <QtGlobal>
#include <functional>
#include <optional>
#include <vector>

#include "held_bytes.h"
#include "server_limits.h"

// The answers that the server has written and that wait in its sockets until their clients read them: bounded
// for each connection, each local user and in all, whatever the clients leave unread. Each connection is
// served its next request only while its answers still held come to at most a small answer, so that what the
// connections hold of small answers is bounded by the places. What a connection holds beyond that (a large
// answer) counts against its user's share and the total: an answer that would take its user past its share is
// not written (the user's own unread answers hold it back); one that would take the total past its bound is
// written once the connections of users who would still hold more than its own user then does have been cut
// off for it, the connection holding the most of the user holding the most first, and otherwise not written
// either. So those who leave their answers unread cost the server a bounded share each, and nobody but
// themselves anything: a user who reads gets its answer unless everyone else holds as much as it then would.
// Root's connections are served whatever they hold, counted nowhere here, and never cut off for another's.
// Bookkeeping only: a connection asks before it writes a large answer and says what it still holds after
// every write and every send. Main thread only.
class AnswerBudget {
  public:
    // Called for each connection cut off to make room for another user's answer: it holds nothing any more.
    using cut_off_t = std::function<void(quint64 connection)>;

    AnswerBudget(const server_limits_t& limits, cut_off_t cutOff);

    // Whether a connection of `user` whose answers still held come to `held` bytes is served its next
    // request.
    bool Serves(uid_t user, qint64 held) const;
    // Whether the connection of `user`, holding `held` bytes of answers, may write one of `answer` bytes more
    // (a small answer always may); the connections cut off to make room for it are told first.
    bool Ask(quint64 connection, uid_t user, qint64 held, qint64 answer);
    // The connection's answers still held come to `held` bytes; 0 once they are sent or the connection ended.
    void Holding(quint64 connection, uid_t user, qint64 held);

    // The bytes held against the shares, by everyone.
    qint64 Held() const { return shares_.InAll(); }

  private:
    // What `held` bytes of a connection's answers count against the shares.
    qint64 Shared(qint64 held) const;
    // The connection to cut off so that `user` may hold `bytes` more: the one holding the most of the user
    // who holds the most, if that user holds more than `user` then would; ties go to the one that has held
    // its bytes longest.
    std::optional<quint64> Yielding(const held_bytes_t& shares, uid_t user, qint64 bytes) const;

    const server_limits_t limits_;
    const cut_off_t cutOff_;
    held_bytes_t shares_;
};
