#pragma once

#include <QJsonObject>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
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
    return [](const QString& page, const page_tools_t&) -> std::shared_ptr<RequestBroker> {
        if (page == QLatin1String("rules")) return std::make_shared<ThrowingPage>();
        return std::make_shared<EchoPage>();
    };
}

// Where stand-in actions wait until the test opens it; a minute at most, so that a failing test ends.
class Gate {
  public:
    void Open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Waits at the gate.
    void Pass() {
        std::unique_lock<std::mutex> lock(mutex_);
        ++waiting_;
        changed_.notify_all();
        changed_.wait_for(lock, kLongest, [this] { return open_; });
        --waiting_;
    }
    // Whether `count` callers wait at the gate at once before a minute has passed.
    bool AwaitWaiting(int count) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kLongest, [this, count] { return waiting_ == count; });
    }

  private:
    static constexpr std::chrono::minutes kLongest{1};
    std::mutex mutex_;
    std::condition_variable changed_;
    int waiting_ = 0;
    bool open_ = false;
};

// Echoes; every action takes long: it waits at the gate first.
class HeldPage : public EchoPage {
  public:
    explicit HeldPage(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}
    QJsonObject exec(const net_protocol::UserValue& user, const QString& action,
                     const QJsonObject& data) override {
        gate_->Pass();
        return EchoPage::exec(user, action, data);
    }
    bool TakesLong(const QString&) const override { return true; }

  private:
    std::shared_ptr<Gate> gate_;
};

// Every page is a HeldPage at `gate`.
inline RequestDispatcher::HandlerFactory HeldPages(std::shared_ptr<Gate> gate) {
    return [gate](const QString&, const page_tools_t&) -> std::shared_ptr<RequestBroker> {
        return std::make_shared<HeldPage>(gate);
    };
}
