/*
 * Keeps at most one "list" request of a page in flight. Load sends at once, or parks the data in
 * `waiting_` while busy. The answer handler then sends the parked data instead of reporting the
 * stale answer.
 */
#include "list_loader.h"

#include "pending_requests.h"

ListLoader::ListLoader(const QString& page, const QString& rowsKey, QObject* parent)
    : QObject(parent), page_(page), rowsKey_(rowsKey), requests_(new PendingRequests(this)) {
    connect(requests_, &PendingRequests::busyChanged, this, &ListLoader::busyChanged);
}

bool ListLoader::IsBusy() const {
    return requests_->Busy();
}

void ListLoader::Load(const QJsonObject& data) {
    if (requests_->Busy()) {
        // Overwrites any load already waiting. With A running and B then C asked for, only C is
        // sent after A.
        waiting_ = data;
        return;
    }
    Send(data);
}

void ListLoader::Send(const QJsonObject& data) {
    requests_->Post(QStringLiteral("FillData"), page_, QStringLiteral("list"), data,
                    [this](const server_answer_t& listed) {
                        if (waiting_) {
                            // This answer is already out of date.
                            Send(*std::exchange(waiting_, std::nullopt));
                            return;
                        }
                        // Signalled only when the error text differs from the last one.
                        if (listed.error != lastError_) {
                            lastError_ = listed.error;
                            emit lastErrorChanged();
                        }
                        // A failure hands on an empty array, so the model clears its rows.
                        emit loaded(listed.Done() ? listed.answer.value(rowsKey_).toArray() : QJsonArray());
                    });
}
