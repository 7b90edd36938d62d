/*
 * Parses a request's data, traces the user and the redacted data when trace debugging is on,
 * records who sent the request for the protected Peer and PeerAccount accessors, then runs the
 * page's exec. An exception leaving exec becomes an "Internal error" envelope. CreateResponse logs
 * each failure text at debug level before wrapping it.
 */
#include "request_broker.h"

#include <QJsonDocument>
#include <exception>

#include "json_text.h"
#include "reply_envelope.h"
#include "secret_redaction.h"
#include "server_log.h"

namespace {

// Only these identifying fields of the user reach the trace.
QJsonObject UserForLog(const net_protocol::UserValue& user) {
    return {{"id", user.id},
            {"login", user.login},
            {"name", user.name},
            {"role", user.role},
            {"roleDesc", user.roleDesc}};
}

}  // namespace

QJsonObject RequestBroker::handle(const net_protocol::UserValue& user,
                                  const net_protocol::CommandData& request) {
    const QJsonDocument document = json_text::Parse(request.data);
    const QJsonObject data = document.isObject() ? document.object() : QJsonObject();
    // Two lines for every request: only when asked for, as the answers are.
    if (lcServerPagesTrace().isDebugEnabled()) {
        qCDebug(lcServerPagesTrace).noquote()
            << "[fuzz][handle] user: " +
                   QString::fromUtf8(QJsonDocument(UserForLog(user)).toJson(QJsonDocument::Compact));
        QJsonObject logged{{"pageName", request.pageName}, {"action", request.action}};
        // Data appears only when the request carried any, and then only after RedactSecrets;
        // non-object data shows as an empty object.
        if (!request.data.isEmpty()) logged.insert("data", net_protocol::RedactSecrets(data));
        qCDebug(lcServerPagesTrace).noquote()
            << "[fuzz][handle] data: " +
                   QString::fromUtf8(QJsonDocument(logged).toJson(QJsonDocument::Compact));
    }
    // Set before exec, so that the page's Peer() and PeerAccount() answer for this request.
    peer_ = request.peer;
    peerAccount_ = request.PeerAccount();
    try {
        return exec(user, request.action, data);
    } catch (const std::exception& e) {
        qCWarning(lcServerPages).noquote() << "Exception: " + QString::fromLocal8Bit(e.what());
    } catch (...) {
        qCWarning(lcServerPages) << "Undefined exception";
    }
    // Reached only when exec threw.
    return CreateResponse(QJsonObject(), false, QStringLiteral("Internal error"));
}

// By default every action runs on the pool for ordinary page actions, unless a page overrides
// this.
bool RequestBroker::TakesLong(const QString&) const {
    return false;
}

QJsonObject RequestBroker::CreateResponse(const QJsonObject& payload, bool success, const QString& error) {
    if (!success) qCDebug(lcServerPages).noquote() << error;
    return net_protocol::ReplyEnvelope(payload, success, error);
}
