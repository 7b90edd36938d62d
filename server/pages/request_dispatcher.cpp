#include "request_dispatcher.h"

#include "db_connection.h"
#include "fs_wrapper.h"
#include "process_wrapper.h"
#include "reply_envelope.h"
#include "request_broker.h"
#include "role_table.h"
#include "secret_redaction.h"
#include "server_log.h"
#include "sql_connection.h"

namespace {

// A child process or a read of a whole journal: two of one user or account at once, four more waiting,
// and a thread that only a user and account with nothing running take, so that whoever comes next starts
// at once also while several others hold the rest with actions of tens of seconds.
RequestPool::limits_t LongActions() {
    RequestPool::limits_t limits;
    limits.threads = RequestDispatcher::kLongActionThreads;
    limits.runningPerOwner = 2;
    limits.waitingPerOwner = 4;
    limits.threadsKeptForRoot = 2;
    limits.threadsKeptForIdleOwners = 1;
    limits.workDue = sql_connection_t::kReadLimit;
    return limits;
}

// Everything else, mostly done in a millisecond: one of a user or account at once.
RequestPool::limits_t PageActions() {
    RequestPool::limits_t limits = LongActions();
    limits.threads = RequestDispatcher::kPageActionThreads;
    limits.runningPerOwner = 1;
    limits.threadsKeptForRoot = 1;
    return limits;
}

}  // namespace

RequestDispatcher::RequestDispatcher(DbConnection& db, TrafficJournalStore& trafficJournal)
    : RequestDispatcher(db, trafficJournal, &RequestBroker::GetHandler) {}

RequestDispatcher::RequestDispatcher(DbConnection& db, TrafficJournalStore& trafficJournal,
                                     HandlerFactory factory)
    : refusals_(db.Audit()),
      requests_(db.Audit()),
      factory_(std::move(factory)),
      tools_{std::make_shared<fs_wrapper_t>(),
             std::make_shared<process_wrapper_t>(),
             &db.Users(),
             &db.Settings(),
             &db.Rules(),
             &db.RefBooks(),
             &db.Configuration(),
             &trafficJournal,
             &db.Audit(),
             &netModePace_},
      pageActions_(PageActions()),
      longActions_(LongActions()) {}

RequestDispatcher::~RequestDispatcher() = default;

std::optional<QJsonObject> RequestDispatcher::Refusal(const net_protocol::UserValue& user,
                                                      const net_protocol::CommandData& request) {
    const QString& page = request.pageName;
    const QString& action = request.action;
    if (role_table::Allows(page, action, user.role)) return std::nullopt;
    const role_table::entry_t* entry = role_table::Find(page, action);
    const QString what = net_protocol::Clipped(page) + ' ' + net_protocol::Clipped(action);
    qCWarning(lcServerPages).noquote() << "Permission denied: " + what + " for user " +
                                              QString::number(user.id) + " with role " +
                                              QString::number(user.role);
    refusals_.Record(request.PeerAccount(), entry ? entry->refusalEvent : kEventUserLoginFailed, int(user.id),
                     user.login, "Permission denied: " + what);
    return RequestBroker::CreateResponse(QJsonObject(), false, QStringLiteral("Permission denied"));
}

request_reply_t RequestDispatcher::Serve(const net_protocol::UserValue& user,
                                         const net_protocol::CommandData& request, Judge judge) {
    if (!role_table::HasPage(request.pageName)) {
        return RequestBroker::CreateResponse(QJsonObject(), false, QStringLiteral("Page not found"));
    }
    // An action that no role may do, on a page that the user may use, is the client's mistake, not an
    // attempt to pass a check: the page answers it with its own text and runs nothing for it.
    const bool unknownAction = !role_table::Find(request.pageName, request.action);
    if (!(unknownAction && role_table::AllowsPage(request.pageName, user.role))) {
        if (std::optional<QJsonObject> refusal = Refusal(user, request)) return *refusal;
    }
    const std::shared_ptr<RequestBroker> handler = factory_(request.pageName, tools_);
    if (!handler)
        return RequestBroker::CreateResponse(QJsonObject(), false, QStringLiteral("Page not found"));
    if (unknownAction) {
        qCDebug(lcServerPages).noquote()
            << "Unknown action of page " + request.pageName + ": " + net_protocol::Clipped(request.action);
        return handler->UnknownAction(request.action);
    }
    RequestPool& pool = handler->TakesLong(request.action) ? longActions_ : pageActions_;
    return pool.Submit(Job(handler, user, request, std::move(judge)));
}

RequestPool::job_t RequestDispatcher::Job(std::shared_ptr<RequestBroker> handler,
                                          const net_protocol::UserValue& user,
                                          const net_protocol::CommandData& request, Judge judge) {
    // The user as judged last: the handler acts for the user as stored when it starts.
    const auto current = std::make_shared<net_protocol::UserValue>(user);
    const auto judged = [this, judge = std::move(judge), current, request]() -> std::optional<QJsonObject> {
        if (judge) {
            if (std::optional<QJsonObject> answer = judge(*current)) return answer;
        }
        return Refusal(*current, request);
    };
    // Whether the answer carries what the handler read (rows, ids), beside "success" and "error".
    const auto readSomething = std::make_shared<bool>(false);
    RequestPool::job_t job;
    job.user = request.PeerAccount();
    job.account = QString::number(user.id);
    job.arrival = request.arrival;
    job.admit = judged;
    // What was done is told as it was done, also to a user who lost the right meanwhile (by this very
    // request, say); only what was read is kept from a user who may not see it any more.
    job.settle = [judged, readSomething]() -> std::optional<QJsonObject> {
        return *readSomething ? judged() : std::nullopt;
    };
    job.work = [this, handler = std::move(handler), current, request, readSomething] {
        const RequestAudit::Scope audited(requests_, request.PeerAccount());
        const QJsonObject answer = handler->handle(*current, request);
        *readSomething = answer.size() > (answer.contains(QLatin1String("error")) ? 2 : 1);
        return answer;
    };
    // Built now, said only when the request is not done in time (RequestPool logs it then).
    job.overdue = net_protocol::ReplyEnvelope(QJsonObject(), false, QStringLiteral("Internal error."));
    return job;
}
