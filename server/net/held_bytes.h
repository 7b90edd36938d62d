#pragma once

#include <sys/types.h>

#include <QtGlobal>
#include <map>

// What the connections hold of a store of bytes that the server shares out (the large frames being read
// and answered, the answers their clients have not read), summed by local user, by account and in all:
// the one bookkeeping of every budget of bytes. The uncapped user's bytes count in all only. Pure.
class held_bytes_t {
  public:
    struct holder_t {
        uid_t user = 0;
        qint64 account = -1;  // none
        qint64 bytes = 0;
        // The order in which the connections began to hold what they hold.
        quint64 since = 0;
    };

    explicit held_bytes_t(uid_t uncappedUser) : uncappedUser_(uncappedUser) {}

    // Whether `bytes` more fit beside `held` within `limit`: a holder of nothing may take one of any size.
    static bool Fits(qint64 held, qint64 bytes, qint64 limit) { return held == 0 || held + bytes <= limit; }

    // The connection of `user`, for `account` (-1: none), holds `bytes` now; 0: nothing.
    void Set(quint64 connection, uid_t user, qint64 account, qint64 bytes);
    // The connection holds nothing now.
    void Forget(quint64 connection);

    qint64 OfConnection(quint64 connection) const;
    qint64 OfUser(uid_t user) const { return Sum(byUser_, user); }
    qint64 OfAccount(qint64 account) const { return Sum(byAccount_, account); }
    qint64 InAll() const { return inAll_; }
    // The connections that hold anything, by their serial numbers.
    const std::map<quint64, holder_t>& Holders() const { return holders_; }

  private:
    template <typename Key>
    static qint64 Sum(const std::map<Key, qint64>& sums, const Key& key) {
        const auto found = sums.find(key);
        return found == sums.end() ? 0 : found->second;
    }
    // Adds `bytes` (fewer than none: takes them away) to what the holder's user, account and everyone hold.
    void Count(const holder_t& holder, qint64 bytes);

    uid_t uncappedUser_;
    std::map<quint64, holder_t> holders_;
    std::map<uid_t, qint64> byUser_;
    std::map<qint64, qint64> byAccount_;
    qint64 inAll_ = 0;
    quint64 begun_ = 0;
};
