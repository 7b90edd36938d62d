/*
 * Sends one request through a QNetworkAccessManager made for that call and waits in a local event
 * loop until the reply finishes or a single-shot timer aborts it. error_ keeps the reply's error
 * code for error() to report. executeWhileSuccess repeats execute with a blocking pause between
 * attempts until one succeeds.
 */
#include "request_sender.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QTimer>
#include <limits>

#include "console_log.h"
#include "network_request.h"

namespace Network {

RequestSender::RequestSender(qint64 maxWaitTime, std::chrono::milliseconds retryPause)
    : maxWaitTime_(maxWaitTime), retryPause_(retryPause) {}

QByteArray RequestSender::execute(Request& request) {
    QNetworkAccessManager manager;
    manager.setProxy(proxy_);
    QNetworkReply* reply = request.GetRequestType() == Request::POST
                               ? manager.post(request.GetRequest(), request.GetPostData())
                               : manager.get(request.GetRequest());

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // Aborting makes the reply emit finished with OperationCanceledError, which also ends the loop
    // below.
    QObject::connect(&timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // QTimer takes an int, so the limit is clamped: a negative value becomes 0, and anything above
    // INT_MAX becomes INT_MAX.
    timer.start(int(qBound<qint64>(0, maxWaitTime_, std::numeric_limits<int>::max())));
    // A reply that has already finished will not emit finished again, so the loop is only entered
    // for one that is still running.
    if (!reply->isFinished()) loop.exec();

    QByteArray body;
    error_ = reply->error();
    if (error_ == QNetworkReply::NoError) body = reply->readAll();
    return body;  // the reply goes with the manager
}

QByteArray RequestSender::executeWhileSuccess(Request& request, int maxCount) {
    // A count of 0 passes this check but makes no attempt; the body is empty, and error_ keeps its
    // earlier value.
    if (maxCount < 0) {
        qCWarning(lcConsoleObjects) << "maxCount < 0";
        return QByteArray();
    }
    QByteArray body;
    for (int attempt = 1; attempt <= maxCount; ++attempt) {
        body = execute(request);
        if (error_ == QNetworkReply::NoError) break;
        qCWarning(lcConsoleObjects).noquote()
            << QStringLiteral("Ошибка при отправке запроса. Код ошибки - ") + QString::number(error_) +
                   QStringLiteral(". Повторная отправка запроса через 2 секунды");
        // There is no pause after the last attempt. The pause blocks the calling thread.
        if (attempt < maxCount) QThread::msleep(static_cast<unsigned long>(retryPause_.count()));
    }
    return body;
}

}  // namespace Network
