/*
 * Counts the owner's unanswered requests and emits busyChanged whenever that count leaves or comes
 * back to zero.
 */
#include "pending_requests.h"

PendingRequests::PendingRequests(QObject* owner) : QObject(owner) {}

void PendingRequests::Post(const QString& operation, const QString& page, const QString& action,
                           const QJsonObject& data, server_call::answer_done_t done) {
    // The old value is compared, so only the request that takes the count from 0 to 1 emits.
    if (count_++ == 0) emit busyChanged();
    server_call::Post(this, operation, page, action, data,
                      [this, done = std::move(done)](const server_answer_t& answer) {
                          done(answer);
                          if (--count_ == 0) emit busyChanged();
                      });
}
