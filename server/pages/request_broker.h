#pragma once

#include <sys/types.h>

#include <QJsonObject>
#include <QString>
#include <memory>
#include <optional>

#include "command_data.h"
#include "user_value.h"

struct page_tools_t;

// The base of every page handler. The dispatcher makes one handler per request from the page name
// and drops it after the answer, so handlers keep no state between requests.
class RequestBroker {
  public:
    RequestBroker() = default;
    virtual ~RequestBroker() = default;
    RequestBroker(const RequestBroker&) = delete;
    RequestBroker& operator=(const RequestBroker&) = delete;

    // The complete answer to one action of the page, envelope included (normally CreateResponse).
    virtual QJsonObject exec(const net_protocol::UserValue& user, const QString& action,
                             const QJsonObject& data) = 0;

    // The page's answer to an action that it does not serve (an empty one included); it runs nothing.
    // exec answers such actions with it, and the dispatcher asks for it directly when the role table
    // does not know the action, so a mistyped action gets the page's own answer and never reaches exec.
    virtual QJsonObject UnknownAction(const QString& action) const = 0;

    // Whether the action can take seconds (a child process, a read of a whole journal): the dispatcher
    // then runs it on a thread of its pool, so that the event loop goes on serving the other connections.
    virtual bool TakesLong(const QString& action) const;

    // A new handler of the page, or none when no handler serves that page. The tools are the process's
    // shared ones; a page keeps what it needs for its one request.
    static std::shared_ptr<RequestBroker> GetHandler(const QString& page, const page_tools_t& tools);

    // Runs exec with the request's data as a JSON object (anything else reads as an empty object);
    // an exception that leaves exec is answered "Internal error".
    QJsonObject handle(const net_protocol::UserValue& user, const net_protocol::CommandData& request);

    // The answer envelope: the payload's keys, "success", and "error" exactly when success is false.
    static QJsonObject CreateResponse(const QJsonObject& payload, bool success, const QString& error);

  protected:
    // Who sent the request that handle() serves: the identity of the process at the other end of the
    // connection; none when exec is called directly or the system could not tell. A page that touches
    // files the user named acts with it, never as root.
    const std::optional<fs_identity_t>& Peer() const { return peer_; }
    // The local account that sent it (net_protocol::CommandData::PeerAccount); uid_t(-1) when exec is
    // called directly or the system could not tell.
    uid_t PeerAccount() const { return peerAccount_; }

  private:
    std::optional<fs_identity_t> peer_;
    uid_t peerAccount_ = uid_t(-1);
};
