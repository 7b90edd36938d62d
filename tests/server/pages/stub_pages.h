#pragma once

#include <QJsonObject>
#include <QString>
#include <memory>
#include <stdexcept>

#include "request_broker.h"
#include "request_dispatcher.h"

// Stand-in page handlers for tests of what surrounds them.

// Answers with what it was given: the user's id and role, the action and the data.
class EchoPage : public RequestBroker {
  public:
    QJsonObject exec(const net_protocol::UserValue& user, const QString& action,
                     const QJsonObject& data) override {
        return CreateResponse({{"uid", user.id}, {"role", user.role}, {"action", action}, {"data", data}},
                              true, QString());
    }
    QJsonObject UnknownAction(const QString& action) const override {
        return CreateResponse(QJsonObject(), false, "Unknown action: " + action);
    }
};

class ThrowingPage : public RequestBroker {
  public:
    QJsonObject exec(const net_protocol::UserValue&, const QString& action, const QJsonObject&) override {
        if (action == QLatin1String("edit")) throw 42;
        throw std::runtime_error("the data layer broke");
    }
    QJsonObject UnknownAction(const QString& action) const override {
        return CreateResponse(QJsonObject(), false, "Unknown action: " + action);
    }
};

// Every page echoes, except "rules", whose handler throws.
inline RequestDispatcher::HandlerFactory StubPages() {
    return [](const QString& page, const std::shared_ptr<fs_wrapper_t>&,
              const std::shared_ptr<process_wrapper_t>&) -> std::shared_ptr<RequestBroker> {
        if (page == QLatin1String("rules")) return std::make_shared<ThrowingPage>();
        return std::make_shared<EchoPage>();
    };
}
