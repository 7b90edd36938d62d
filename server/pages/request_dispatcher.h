#pragma once

#include <QJsonObject>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <optional>

#include "command_data.h"
#include "refusal_audit.h"
#include "request_audit.h"
#include "request_reply.h"
#include "user_value.h"

class DbConnection;
class RequestBroker;
class fs_wrapper_t;
class process_wrapper_t;

// Hands each request of a logged-in user to its page's handler, after checking the role table. It
// owns the file-system and process wrappers that all page handlers share, the audit of refused
// requests, which the connections' own refusals share too, the bound on what each account's
// requests write into the audit journal, and the threads on which the actions that take long run.
class RequestDispatcher {
  public:
    // Actions that take long running at once; more wait for a thread, in the order they came.
    static constexpr int kLongActionThreads = 8;

    using HandlerFactory = std::function<std::shared_ptr<RequestBroker>(
        const QString& page, const std::shared_ptr<fs_wrapper_t>& fs,
        const std::shared_ptr<process_wrapper_t>& process)>;

    // Refusals are audited on `db`; handlers come from RequestBroker::GetHandler, or from `factory`.
    explicit RequestDispatcher(DbConnection& db);
    RequestDispatcher(DbConnection& db, HandlerFactory factory);
    ~RequestDispatcher();
    RequestDispatcher(const RequestDispatcher&) = delete;
    RequestDispatcher& operator=(const RequestDispatcher&) = delete;

    // Nothing when the user's role may do the request's action on its page; otherwise the
    // "Permission denied" answer, already audited (at the rate RefusalAudit allows its sender).
    std::optional<QJsonObject> Refusal(const net_protocol::UserValue& user,
                                       const net_protocol::CommandData& request);

    // The answer to a request of `user`, judged by the user's role: "Page not found" for a page
    // that the server does not know or that has no handler yet; the page's own answer to an action
    // that the role table does not know, when the user may use the page. The answer to an action that
    // takes long (RequestBroker::TakesLong) is worked out on a thread of the dispatcher's own, its
    // audit rows bounded for the request's account as on the calling thread.
    request_reply_t Serve(const net_protocol::UserValue& user, const net_protocol::CommandData& request);

    RefusalAudit& Refusals() { return refusals_; }
    RequestAudit& Requests() { return requests_; }

  private:
    // The handler's answer, worked out on a thread of the pool.
    request_reply_t Later(std::shared_ptr<RequestBroker> handler, const net_protocol::UserValue& user,
                          const net_protocol::CommandData& request);

    RefusalAudit refusals_;
    RequestAudit requests_;
    HandlerFactory factory_;
    std::shared_ptr<fs_wrapper_t> fs_;
    std::shared_ptr<process_wrapper_t> process_;
    // Declared last: its destruction waits for the actions still running, which use the members above.
    QThreadPool longActions_;
};
