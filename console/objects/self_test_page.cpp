#include "self_test_page.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <algorithm>

#include "server_call.h"
#include "wrap_tcp_client.h"

namespace {

const QString kStatePage = QStringLiteral("journal_audit");
const QString kStateAction = QStringLiteral("last_selftest");

}  // namespace

SelfTestPage::SelfTestPage(QObject* parent, std::chrono::milliseconds period, std::chrono::milliseconds limit)
    : QObject(parent),
      rereads_(int(std::max<std::chrono::milliseconds::rep>(1, limit / period))),
      timer_(new QTimer(this)) {
    timer_->setSingleShot(true);
    timer_->setInterval(period);
    connect(timer_, &QTimer::timeout, this, qOverload<>(&SelfTestPage::Reread));
}

QString SelfTestPage::getSelftestInfo() {
    const server_answer_t result = server_call::Send("last_selftest", kStatePage, kStateAction, {});
    SetLastError(result.error);
    if (!result.Done()) return QString();
    const QJsonObject info{{"success", result.answer.value("result").toBool()},
                           {"time", result.answer.value("time").toString()},
                           {"integrity", result.answer.value("integrity").toBool()},
                           {"ravlo", result.answer.value("ravlo_status").toBool()}};
    return QString::fromUtf8(QJsonDocument(info).toJson(QJsonDocument::Indented));
}

void SelfTestPage::runSelfTest() {
    if (busy_) return;
    const std::shared_ptr<WrapTcpClient> client = server_call::Client();
    if (!client) {
        qWarning() << "runSelfTest: Null http client";
        SetLastError(QString::fromLatin1(server_call::kNoClient));
        return;
    }
    SetLastError(QString());
    SetBusy(true);
    // The state before the request, to know the test asked for by a newer time; the two requests go out
    // in this order.
    before_.clear();
    client->PostQuery(kStatePage, kStateAction, {}, this,
                      [this](const QJsonObject& answer, const QString& error) {
                          if (server_call::Failure(answer, error).isEmpty())
                              before_ = answer.value("time").toString();
                      });
    client->PostQuery("global_settings", "selftest", {}, this,
                      [this](const QJsonObject& answer, const QString& error) { Requested(answer, error); });
}

void SelfTestPage::Requested(const QJsonObject& answer, const QString& error) {
    const QString failure = server_call::Failure(answer, error);
    if (!failure.isEmpty()) {
        qWarning().noquote() << "Error: runSelfTest: " + failure;
        Finish(failure);
        return;
    }
    left_ = rereads_;
    timer_->start();
}

void SelfTestPage::Reread() {
    const std::shared_ptr<WrapTcpClient> client = server_call::Client();
    if (!client) {
        Finish(QString::fromLatin1(server_call::kNoClient));
        return;
    }
    --left_;
    client->PostQuery(kStatePage, kStateAction, {}, this,
                      [this](const QJsonObject& answer, const QString& error) { Reread(answer, error); });
}

void SelfTestPage::Reread(const QJsonObject& answer, const QString& error) {
    const QString failure = server_call::Failure(answer, error);
    if (failure.isEmpty() && answer.value("time").toString() != before_) {
        Finish(QString());
        emit selftestFinished();
        return;
    }
    if (left_ > 0) {
        timer_->start();
        return;
    }
    const QString reason = failure.isEmpty() ? QString::fromUtf8(kNotRun) : failure;
    qWarning().noquote() << "Error: runSelfTest: " + reason;
    Finish(reason);
}

void SelfTestPage::Finish(const QString& error) {
    SetLastError(error);
    SetBusy(false);
}

void SelfTestPage::SetLastError(const QString& error) {
    if (error == lastError_) return;
    lastError_ = error;
    emit lastErrorChanged();
}

void SelfTestPage::SetBusy(bool busy) {
    if (busy == busy_) return;
    busy_ = busy;
    emit busyChanged();
}
