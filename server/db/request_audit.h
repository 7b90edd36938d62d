#pragma once

#include <sys/types.h>

#include <QString>
#include <QtGlobal>
#include <chrono>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>

#include "audit_record.h"

class AuditStore;

// The audit of what the requests of each local account (the uid of the process at the other end of the
// connection) cause, at a bounded rate, so that no account can fill the journal with requests that its role
// allows and make the cleaner trim the rows of others. In each period an account gets at most
// kRepeatsPerPeriod rows of an event repeated exactly (code, user, object and argument) and kRowsPerPeriod
// rows in all; the rest are only counted, and the end of the period writes one row with the count for each
// event code and user of the account. Two kinds are never held back: network mode changes and the lifting of
// the antivirus block that comes with one (the settings page paces them instead), and anything root asks for
// (root can change the database file itself). Requests are served on several threads: a scope marks the
// rows of its own thread, and the shares of all of them are counted together.
class RequestAudit {
  public:
    static constexpr int kRepeatsPerPeriod = 10;
    static constexpr int kRowsPerPeriod = 100;
    static constexpr std::chrono::seconds kPeriod{60};

    explicit RequestAudit(AuditStore& store);

    // While a scope lives, the rows registered on its thread are caused by a request of `account`.
    class Scope {
      public:
        Scope(RequestAudit& audit, uid_t account);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        friend class RequestAudit;
        RequestAudit& audit_;
        const uid_t account_;
        const Scope* const outer_;
    };

    // Whether a row registered on this thread now is only to be counted: a row of a request whose account
    // has had its share of the period. RegisterAuditEvent asks it for every row.
    static bool Withholds(const audit_record_t& record);

    // Ends the period (the server calls it every kPeriod, outside any request): one row for each event code
    // and user of an account that had rows only counted (the code, the user, object the account's name as
    // RefusalAudit::AccountName gives it, argument "Events not audited one by one: N"); then every account
    // starts afresh.
    void Flush();

    // Rows only counted so far.
    quint64 Withheld() const;

  private:
    struct account_t {
        int rows = 0;
        std::map<std::tuple<int, int, QString, QString>, int> repeats;  // rows of each exact event
        std::map<std::pair<int, int>, quint64> withheld;                // by code and user
    };

    bool Withhold(uid_t account, const audit_record_t& record);

    AuditStore& store_;
    mutable std::mutex mutex_;
    std::map<uid_t, account_t> accounts_;  // this period's
    quint64 withheld_ = 0;
};
