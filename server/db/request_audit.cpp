/*
 * Decides, for each audit row, whether it is written or only counted. A Scope on the request's
 * thread names the account through a thread-local pointer. Withholds asks that scope's
 * RequestAudit, and Withhold applies the account's quotas under a mutex that all request threads
 * share. Flush takes the period's counts out and writes one summary row for each event code and
 * user.
 */
#include "request_audit.h"

#include "event_type.h"
#include "refusal_audit.h"
#include "server_log.h"
#include "server_register_audit_event.h"

namespace {

constexpr uid_t kRoot = 0;

thread_local const RequestAudit::Scope* current = nullptr;

bool IsModeChange(int code) {
    return code == kEventNetModeChanged || code == kEventBlockTrafficDisabled;
}

}  // namespace

RequestAudit::RequestAudit(AuditStore& store) : store_(store) {}

// Scopes nest on a thread: each keeps the scope it replaced, and the destructor puts that one
// back. Scopes must therefore end in the reverse order of their creation.
RequestAudit::Scope::Scope(RequestAudit& audit, uid_t account)
    : audit_(audit), account_(account), outer_(current) {
    current = this;
}

RequestAudit::Scope::~Scope() {
    current = outer_;
}

// Outside any scope no account is known, so the row is written.
bool RequestAudit::Withholds(const audit_record_t& record) {
    return current && current->audit_.Withhold(current->account_, record);
}

bool RequestAudit::Withhold(uid_t account, const audit_record_t& record) {
    if (account == kRoot || IsModeChange(record.code)) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    account_t& state = accounts_[account];
    // Only rows written are remembered: an account cannot grow this by varying its texts.
    if (state.rows < kRowsPerPeriod) {
        // Reached only while the account has rows left. A record whose exact tuple has had
        // kRepeatsPerPeriod (10) rows falls through and is counted, even when the account's total
        // is still below 100.
        int& repeats = state.repeats[{record.code, record.userId, record.object, record.argument}];
        if (repeats < kRepeatsPerPeriod) {
            ++repeats;
            ++state.rows;
            return false;
        }
    }
    // An empty withheld map means this is the account's first counted row of the period, so the
    // warning appears once for each account and period.
    if (state.withheld.empty()) {
        qCWarning(lcServerDb).noquote() << "Audited events of " + RefusalAudit::AccountName(account) +
                                               " are only counted until the end of the minute";
    }
    ++state.withheld[{record.code, record.userId}];
    ++withheld_;
    return true;
}

quint64 RequestAudit::Withheld() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return withheld_;
}

void RequestAudit::Flush() {
    std::map<uid_t, account_t> ended;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The counts are swapped out under the lock and the rows are written outside it, so
        // request threads are not held up meanwhile. Rows counted after the swap belong to the
        // next period. Flush runs outside any scope, so its own rows reach Withholds with no
        // account.
        ended.swap(accounts_);
    }
    for (const auto& [account, state] : ended) {
        for (const auto& [event, count] : state.withheld) {
            RegisterAuditEvent::RegEvent(store_, EventType(event.first), event.second,
                                         RefusalAudit::AccountName(account),
                                         "Events not audited one by one: " + QString::number(count));
        }
    }
}
