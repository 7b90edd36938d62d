#include "net_mode_pace.h"

#include <QString>
#include <algorithm>

#include "refusal_audit.h"
#include "server_log.h"

namespace {

constexpr uid_t kRoot = 0;

}  // namespace

std::shared_ptr<NetModePace> NetModePace::GetInstance() {
    static const std::shared_ptr<NetModePace> instance = std::make_shared<NetModePace>();
    return instance;
}

NetModePace::NetModePace(Clock clock) : clock_(std::move(clock)) {}

bool NetModePace::Admit(uid_t account) {
    if (account == kRoot) return true;
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto now = clock_();
    // Accounts with all their changes back need no entry: there are never more entries than accounts
    // that changed the mode in the last kBurst intervals.
    for (auto it = accounts_.begin(); it != accounts_.end();) {
        it = it->second.full <= now ? accounts_.erase(it) : std::next(it);
    }
    account_t& state = accounts_[account];
    const auto start = std::max(state.full, now);
    if (start - now > (kBurst - 1) * kInterval) {
        if (!state.refused) {
            qCWarning(lcServerPages).noquote()
                << "Network mode changes of " + RefusalAudit::AccountName(account) + " refused: one every " +
                       QString::number(kInterval.count()) + " s after " + QString::number(kBurst) +
                       " at once";
        }
        state.refused = true;
        return false;
    }
    state.full = start + kInterval;
    state.refused = false;
    return true;
}
