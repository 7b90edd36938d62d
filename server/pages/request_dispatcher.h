#pragma once

#include <QJsonObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "command_data.h"
#include "refusal_audit.h"
#include "request_audit.h"
#include "user_value.h"

class DbConnection;
class RequestBroker;
class fs_wrapper_t;
class process_wrapper_t;

// Hands each request of a logged-in user to its page's handler, after checking the role table. It
// owns the file-system and process wrappers that all page handlers share, the audit of refused
// requests, which the connections' own refusals share too, and the bound on what each account's
// requests write into the audit journal.
class RequestDispatcher {
  public:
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
    // that the role table does not know, when the user may use the page.
    QJsonObject Serve(const net_protocol::UserValue& user, const net_protocol::CommandData& request);

    RefusalAudit& Refusals() { return refusals_; }
    RequestAudit& Requests() { return requests_; }

  private:
    RefusalAudit refusals_;
    RequestAudit requests_;
    HandlerFactory factory_;
    std::shared_ptr<fs_wrapper_t> fs_;
    std::shared_ptr<process_wrapper_t> process_;
};
