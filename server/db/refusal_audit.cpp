/*
 * Counts each account's refused requests and audits them at a bounded rate. Record writes a row
 * for each of an account's first kRowsPerPeriod refusals and only counts the rest. Flush is called
 * at the end of each period: it writes one summary row for each account that went over the limit,
 * then clears every count.
 */
#include "refusal_audit.h"

#include "server_log.h"
#include "server_register_audit_event.h"

RefusalAudit::RefusalAudit(AuditStore& store) : store_(store) {}

void RefusalAudit::Record(uid_t account, EventType type, int userId, const QString& object,
                          const QString& argument) {
    ++total_;
    // The pre-increment counts this refusal before the test. With kRowsPerPeriod 5, refusals 1 to
    // 5 each get a row, the 6th logs the warning once, and the 7th on are only counted.
    if (++refusals_[account] <= kRowsPerPeriod) {
        RegisterAuditEvent::RegEvent(store_, type, userId, object, argument);
    } else if (refusals_[account] == kRowsPerPeriod + 1) {
        qCWarning(lcServerDb).noquote() << "Refused requests of " + AccountName(account) +
                                               " are only counted until the end of the minute";
    }
}

void RefusalAudit::Flush() {
    for (const auto& [account, refusals] : refusals_) {
        // An account at or under the limit had every refusal written already, so it needs no
        // summary. Eight refusals give one row with the count 3.
        if (refusals <= kRowsPerPeriod) continue;
        RegisterAuditEvent::RegEvent(
            store_, kEventUserLoginFailed, kSystemUserId, AccountName(account),
            "Refused requests not audited one by one: " + QString::number(refusals - kRowsPerPeriod));
    }
    refusals_.clear();
}

QString RefusalAudit::AccountName(uid_t account) {
    return account == kUnknownAccount ? QStringLiteral("uid unknown") : "uid " + QString::number(account);
}
