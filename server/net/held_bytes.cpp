/*
 * Set and Forget turn every change in a connection's holding into a signed difference passed to
 * Count. Count keeps the total, user and account sums equal to the sums of the holders.
 */
#include "held_bytes.h"

namespace {

template <typename Key>
void Add(std::map<Key, qint64>& sums, const Key& key, qint64 bytes) {
    qint64& sum = sums[key];
    sum += bytes;
    // Sums that fall to zero or below are dropped, so absent keys read as 0 and the maps keep only
    // keys that hold something.
    if (sum <= 0) sums.erase(key);
}

}  // namespace

void held_bytes_t::Set(quint64 connection, uid_t user, qint64 account, qint64 bytes) {
    if (bytes <= 0) {
        Forget(connection);
        return;
    }
    const auto found = holders_.find(connection);
    if (found == holders_.end()) {
        const holder_t holder{user, account, bytes, ++begun_};
        holders_.emplace(connection, holder);
        Count(holder, bytes);
        return;
    }
    // Only the difference is counted: for example, 300 then 100 bytes adds -200. User, account and
    // since stay as the first Set recorded them.
    Count(found->second, bytes - found->second.bytes);
    found->second.bytes = bytes;
}

void held_bytes_t::Forget(quint64 connection) {
    const auto found = holders_.find(connection);
    if (found == holders_.end()) return;
    Count(found->second, -found->second.bytes);
    holders_.erase(found);
}

qint64 held_bytes_t::OfConnection(quint64 connection) const {
    const auto found = holders_.find(connection);
    return found == holders_.end() ? 0 : found->second.bytes;
}

void held_bytes_t::Count(const holder_t& holder, qint64 bytes) {
    inAll_ += bytes;
    if (holder.user == uncappedUser_) return;
    Add(byUser_, holder.user, bytes);
    if (holder.account >= 0) Add(byAccount_, holder.account, bytes);
}
