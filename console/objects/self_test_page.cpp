/*
 * Drives the self-test page through PendingRequests: getSelftestInfo reads the state once, while
 * runSelfTest posts a state reading and the test request in turn, then, once the request succeeds,
 * rereads the state on a single-shot timer until its time differs from the one read first. Read
 * turns each reading into the info text, and Finish ends a run by setting lastError and clearing
 * waiting_. busy joins waiting_ with the pending requests, so their signal is relayed only while
 * waiting_ is false.
 */
#include "self_test_page.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <algorithm>

#include "console_log.h"
#include "pending_requests.h"

namespace {

const QString kStatePage = QStringLiteral("journal_audit");
const QString kStateAction = QStringLiteral("last_selftest");

}  // namespace

// The limit in whole periods, at least one: the defaults give 60000 / 2000 = 30 rereads, and a
// limit shorter than the period still allows one.
SelfTestPage::SelfTestPage(QObject* parent, std::chrono::milliseconds period, std::chrono::milliseconds limit)
    : QObject(parent),
      rereads_(int(std::max<std::chrono::milliseconds::rep>(1, limit / period))),
      timer_(new QTimer(this)),
      requests_(new PendingRequests(this)) {
    // Single-shot, so each reread is scheduled only after the previous answer arrived, and the gap
    // is the period plus the server's time to answer.
    timer_->setSingleShot(true);
    timer_->setInterval(period);
    connect(timer_, &QTimer::timeout, this, qOverload<>(&SelfTestPage::Reread));
    connect(requests_, &PendingRequests::busyChanged, this, [this] {
        if (!waiting_) emit busyChanged();
    });
}

bool SelfTestPage::busy() const {
    return waiting_ || requests_->Busy();
}

void SelfTestPage::getSelftestInfo() {
    requests_->Post("last_selftest", kStatePage, kStateAction, {}, [this](const server_answer_t& state) {
        SetLastError(state.error);
        Read(state);
    });
}

bool SelfTestPage::Read(const server_answer_t& state) {
    QString info;
    if (state.Done()) {
        const QJsonObject read{{"success", state.answer.value("result").toBool()},
                               {"time", state.answer.value("time").toString()},
                               {"integrity", state.answer.value("integrity").toBool()},
                               {"ravlo", state.answer.value("ravlo_status").toBool()}};
        info = QString::fromUtf8(QJsonDocument(read).toJson(QJsonDocument::Indented));
    }
    // A failed reading clears info; the signal fires only when the text changes.
    if (info != info_) {
        info_ = info;
        emit infoChanged();
    }
    return state.Done();
}

void SelfTestPage::runSelfTest() {
    if (waiting_) return;
    SetLastError(QString());
    SetWaiting(true);
    // The state before the request, to know the test asked for by a newer time; the two requests go out
    // in this order.
    before_.clear();
    requests_->Post("last_selftest", kStatePage, kStateAction, {}, [this](const server_answer_t& state) {
        if (Read(state)) before_ = state.answer.value("time").toString();
    });
    requests_->Post("runSelfTest", "global_settings", "selftest", {},
                    [this](const server_answer_t& answer) { Requested(answer); });
}

void SelfTestPage::Requested(const server_answer_t& answer) {
    if (!answer.Done()) {
        Finish(answer.error);
        return;
    }
    // Each run starts a fresh count of rereads.
    left_ = rereads_;
    timer_->start();
}

void SelfTestPage::Reread() {
    --left_;
    requests_->Post("last_selftest", kStatePage, kStateAction, {},
                    [this](const server_answer_t& state) { Reread(state); });
}

void SelfTestPage::Reread(const server_answer_t& state) {
    if (Read(state) && state.answer.value("time").toString() != before_) {
        Finish(QString());
        emit selftestFinished();
        return;
    }
    // Without a client or a session nothing further could be read.
    if (left_ > 0 && !state.Lost()) {
        timer_->start();
        return;
    }
    // A reading that was done but still told the old time means the limit ran out; otherwise the
    // last failure is reported.
    const QString reason = state.Done() ? QString::fromUtf8(kNotRun) : state.error;
    qCWarning(lcConsoleObjects).noquote() << "Error: runSelfTest: " + reason;
    Finish(reason);
}

void SelfTestPage::Finish(const QString& error) {
    SetLastError(error);
    SetWaiting(false);
}

void SelfTestPage::SetLastError(const QString& error) {
    if (error == lastError_) return;
    lastError_ = error;
    emit lastErrorChanged();
}

void SelfTestPage::SetWaiting(bool waiting) {
    if (waiting == waiting_) return;
    // running changes with every call that gets past the check, busy only when no pending request
    // keeps it true either way.
    const bool wasBusy = busy();
    waiting_ = waiting;
    emit runningChanged();
    if (busy() != wasBusy) emit busyChanged();
}
