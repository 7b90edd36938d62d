#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFuture>
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>
#include <utility>

// The text of an answer as it goes out: the object as indented JSON.
inline QByteArray AnswerText(const QJsonObject& answer) {
    return QJsonDocument(answer).toJson(QJsonDocument::Indented);
}

// The answer to one request: given at once, or still being worked out off the event loop, which hands
// it over as its text (AnswerText), made where it was worked out.
struct request_reply_t {
    // Most answers are ready at once: an envelope converts.
    request_reply_t(QJsonObject ready) : answer(std::move(ready)) {}
    explicit request_reply_t(QFuture<QByteArray> pending) : later(std::move(pending)) {}

    bool Ready() const { return !later; }
    // The answer; one still being worked out is waited for while the calling thread's events are served,
    // since it is handed over through them (a connection watches `later` instead).
    QJsonObject Wait() const {
        if (!later) return answer;
        while (!later->isFinished()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return later->resultCount() > 0 ? QJsonDocument::fromJson(later->result()).object() : QJsonObject();
    }

    QJsonObject answer;
    std::optional<QFuture<QByteArray>> later;
};
