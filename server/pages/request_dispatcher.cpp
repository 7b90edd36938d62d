#include "request_dispatcher.h"

#include <QtConcurrent>
#include <exception>

#include "fs_wrapper.h"
#include "process_wrapper.h"
#include "request_broker.h"
#include "role_table.h"
#include "secret_redaction.h"
#include "server_log.h"

RequestDispatcher::RequestDispatcher(DbConnection& db) : RequestDispatcher(db, &RequestBroker::GetHandler) {}

RequestDispatcher::RequestDispatcher(DbConnection& db, HandlerFactory factory)
    : refusals_(db),
      requests_(db),
      factory_(std::move(factory)),
      fs_(std::make_shared<fs_wrapper_t>()),
      process_(std::make_shared<process_wrapper_t>()) {
    longActions_.setMaxThreadCount(kLongActionThreads);
}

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
                                         const net_protocol::CommandData& request) {
    if (!role_table::HasPage(request.pageName)) {
        return RequestBroker::CreateResponse(QJsonObject(), false, QStringLiteral("Page not found"));
    }
    // An action that no role may do, on a page that the user may use, is the client's mistake, not an
    // attempt to pass a check: the page answers it with its own text and runs nothing for it.
    const bool unknownAction = !role_table::Find(request.pageName, request.action);
    if (!(unknownAction && role_table::AllowsPage(request.pageName, user.role))) {
        if (std::optional<QJsonObject> refusal = Refusal(user, request)) return *refusal;
    }
    const std::shared_ptr<RequestBroker> handler = factory_(request.pageName, fs_, process_);
    if (!handler)
        return RequestBroker::CreateResponse(QJsonObject(), false, QStringLiteral("Page not found"));
    if (unknownAction) {
        qCDebug(lcServerPages).noquote()
            << "Unknown action of page " + request.pageName + ": " + net_protocol::Clipped(request.action);
        return handler->UnknownAction(request.action);
    }
    if (handler->TakesLong(request.action)) return Later(handler, user, request);
    return handler->handle(user, request);
}

request_reply_t RequestDispatcher::Later(std::shared_ptr<RequestBroker> handler,
                                         const net_protocol::UserValue& user,
                                         const net_protocol::CommandData& request) {
    return request_reply_t(QtConcurrent::run(&longActions_, [this, handler, user, request]() -> QJsonObject {
        try {
            const RequestAudit::Scope audited(requests_, request.PeerAccount());
            return handler->handle(user, request);
        } catch (const std::exception& e) {
            qCWarning(lcServerPages).noquote() << "Exception: " + QString::fromLocal8Bit(e.what());
        } catch (...) {
            qCWarning(lcServerPages) << "Undefined exception";
        }
        return RequestBroker::CreateResponse(QJsonObject(), false, QStringLiteral("Internal error"));
    }));
}
