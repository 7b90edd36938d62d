#pragma once

#include <QJsonObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "command_data.h"
#include "net_mode_pace.h"
#include "page_tools.h"
#include "refusal_audit.h"
#include "request_audit.h"
#include "request_pool.h"
#include "request_reply.h"
#include "user_value.h"

class DbConnection;
class RequestBroker;
class TrafficJournalStore;

// Hands each request of a logged-in user to its page's handler, after checking the role table. It hands
// every handler the stores, and owns what all handlers share besides: the file-system and process wrappers
// and the pace of network mode changes. It owns too the audit of refused requests, which the connections'
// own refusals share, the bound on what each account's requests write into the audit journal, and the
// threads on which the handlers run: every handler's work (the parse of its data, its reads, the text of
// its answer) is done off the event loop, so that no page holds the other connections up.
class RequestDispatcher {
  public:
    // Threads for the actions that take long (RequestBroker::TakesLong), and for the other actions.
    static constexpr int kLongActionThreads = 8;
    static constexpr int kPageActionThreads = 4;

    using HandlerFactory =
        std::function<std::shared_ptr<RequestBroker>(const QString& page, const page_tools_t& tools)>;
    // The answer that a request gets now when it may no longer be served at all (its session ended, its
    // user gone); otherwise nothing, and `user` is set to the user as stored now. Asked on the loop just
    // before a request's handler starts and again before its answer is handed over; the role is judged
    // after it.
    using Judge = std::function<std::optional<QJsonObject>(net_protocol::UserValue& user)>;

    // Refusals are audited in the audit store of `db`, whose stores the handlers get with `trafficJournal`;
    // handlers come from RequestBroker::GetHandler, or from `factory`.
    RequestDispatcher(DbConnection& db, TrafficJournalStore& trafficJournal);
    RequestDispatcher(DbConnection& db, TrafficJournalStore& trafficJournal, HandlerFactory factory);
    ~RequestDispatcher();
    RequestDispatcher(const RequestDispatcher&) = delete;
    RequestDispatcher& operator=(const RequestDispatcher&) = delete;

    // Nothing when the user's role may do the request's action on its page; otherwise the
    // "Permission denied" answer, already audited (at the rate RefusalAudit allows its sender).
    std::optional<QJsonObject> Refusal(const net_protocol::UserValue& user,
                                       const net_protocol::CommandData& request);

    // The answer to a request of `user`, judged by the user's role: "Page not found" for a page
    // that the server does not know or that has no handler yet; the page's own answer to an action
    // that the role table does not know, when the user may use the page. Every other answer is worked
    // out on a thread of the dispatcher's (RequestPool: shares of each local account and user), judged
    // again by `judge` and the role before the handler starts when it had to wait, and before an answer
    // that carries what the handler read is handed over; its audit rows are bounded for the request's
    // account as on the calling thread.
    request_reply_t Serve(const net_protocol::UserValue& user, const net_protocol::CommandData& request,
                          Judge judge = nullptr);

    RefusalAudit& Refusals() { return refusals_; }
    RequestAudit& Requests() { return requests_; }

  private:
    // The handler's work for the pool, judged by `judge` and the role.
    RequestPool::job_t Job(std::shared_ptr<RequestBroker> handler, const net_protocol::UserValue& user,
                           const net_protocol::CommandData& request, Judge judge);

    RefusalAudit refusals_;
    RequestAudit requests_;
    HandlerFactory factory_;
    NetModePace netModePace_;
    const page_tools_t tools_;
    // Declared last: their destruction waits for the actions still running, which use the members above.
    RequestPool pageActions_;
    RequestPool longActions_;
};
