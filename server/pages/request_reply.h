#pragma once

#include <QFuture>
#include <QJsonObject>
#include <optional>
#include <utility>

// The answer to one request: given at once, or still being worked out off the event loop.
struct request_reply_t {
    // Most answers are ready at once: an envelope converts.
    request_reply_t(QJsonObject ready) : answer(std::move(ready)) {}
    explicit request_reply_t(QFuture<QJsonObject> pending) : later(std::move(pending)) {}

    bool Ready() const { return !later; }
    // The answer, waited for when it is still being worked out (a connection watches `later` instead).
    QJsonObject Wait() const { return later ? later->result() : answer; }

    QJsonObject answer;
    std::optional<QFuture<QJsonObject>> later;
};
