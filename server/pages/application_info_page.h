#pragma once

#include <QJsonObject>
#include <QString>
#include <memory>

#include "request_broker.h"

class process_wrapper_t;

// The page "applications": the programs of this computer that hold IPv4 TCP or UDP sockets, each with
// its sockets, read from netstat at every request.
class ApplicationInfoPage : public RequestBroker {
  public:
    // A fixed command line: nothing of a request ever goes into it.
    static constexpr const char* kListCommand = "netstat -wnteuap | awk '{$2=$3=\"\"; print $0}'";

    explicit ApplicationInfoPage(std::shared_ptr<process_wrapper_t> process);

    QJsonObject exec(const net_protocol::UserValue& user, const QString& action,
                     const QJsonObject& data) override;
    QJsonObject UnknownAction(const QString& action) const override;
    bool TakesLong(const QString& action) const override;

  private:
    QJsonObject ApplicationInfo();

    std::shared_ptr<process_wrapper_t> process_;
};
