/*
 * Admit does every check under one mutex. It ages the UserPace, then clears the refusal marks of
 * accounts that are allowed again, so each account logs one warning per held-back stretch. An
 * admitted change is counted; a refused one is not.
 */
#include "net_mode_pace.h"

#include <QString>

#include "refusal_audit.h"
#include "server_log.h"

NetModePace::NetModePace(Clock clock) : clock_(std::move(clock)) {}

bool NetModePace::Admit(uid_t account) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto now = clock_();
    pace_.Forget(now);
    for (auto it = refused_.begin(); it != refused_.end();) {
        it = pace_.Earliest(*it, now) <= now ? refused_.erase(it) : std::next(it);
    }
    if (pace_.Earliest(account, now) > now) {
        if (refused_.insert(account).second) {
            qCWarning(lcServerPages).noquote()
                << "Network mode changes of " + RefusalAudit::AccountName(account) + " refused: one every " +
                       QString::number(kInterval.count()) + " s after " + QString::number(kBurst) +
                       " at once";
        }
        return false;
    }
    pace_.Count(account, now);
    return true;
}
