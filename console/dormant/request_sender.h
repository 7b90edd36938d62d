#pragma once

#include <QByteArray>
#include <QNetworkProxy>
#include <QObject>
#include <chrono>

namespace Network {

class Request;

// Runs one HTTP request to its end (or its time limit) inside a local event loop, for the dormant HTTP
// client.
class RequestSender : public QObject {
    Q_OBJECT
  public:
    explicit RequestSender(qint64 maxWaitTime,
                           std::chrono::milliseconds retryPause = std::chrono::milliseconds(2000));

    void setProxy(const QNetworkProxy& proxy) { proxy_ = proxy; }
    void setMaxWaitTime(qint64 maxWaitTime) { maxWaitTime_ = maxWaitTime; }
    qint64 maxWaitTime() const { return maxWaitTime_; }
    // The network error of the last request (QNetworkReply::NetworkError), 0 when it succeeded.
    int error() const { return error_; }

    // The reply body, or empty on an error or when the wait ran out.
    QByteArray execute(Request& request);
    // Up to maxCount attempts, a pause between them, until one succeeds; the last body. A negative count
    // makes no attempt.
    QByteArray executeWhileSuccess(Request& request, int maxCount);

  private:
    qint64 maxWaitTime_;
    std::chrono::milliseconds retryPause_;
    int error_ = 0;
    QNetworkProxy proxy_;
};

}  // namespace Network
