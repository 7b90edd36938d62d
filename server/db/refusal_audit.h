#pragma once

#include <sys/types.h>

#include <QString>
#include <QtGlobal>
#include <chrono>
#include <map>

#include "event_type.h"

class AuditStore;

// The audit of refused requests, at a bounded rate for each local account (the uid of the process at
// the other end of the connection), so that no account can fill the journal and make the cleaner
// trim the rows of others: in each period an account's first refusals get a row each, the rest are
// only counted, and the end of the period writes one row with the count. Main thread only.
class RefusalAudit {
  public:
    static constexpr int kRowsPerPeriod = 5;
    static constexpr std::chrono::seconds kPeriod{60};
    // The account of a connection whose peer the kernel could not tell.
    static constexpr uid_t kUnknownAccount = uid_t(-1);

    explicit RefusalAudit(AuditStore& store);

    // Audits one refused request of `account` as RegisterAuditEvent::RegEvent would, or only counts
    // it when the account has had its rows of this period.
    void Record(uid_t account, EventType type, int userId, const QString& object, const QString& argument);

    // Ends the period (the server calls it every kPeriod): one row (event 8 of the system, object the
    // account's name, argument "Refused requests not audited one by one: N") for each account that had
    // refusals only counted; then every account starts afresh.
    void Flush();

    // Refused requests recorded so far, audited one by one or not.
    quint64 Total() const { return total_; }

    // How an account is named in audit rows: "uid 1000", or "uid unknown".
    static QString AccountName(uid_t account);

  private:
    AuditStore& store_;
    std::map<uid_t, int> refusals_;  // this period's refusals of each account
    quint64 total_ = 0;
};
