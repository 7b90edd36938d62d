#include "self_test_page.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "server_call.h"

SelfTestPage::SelfTestPage(QObject* parent) : QObject(parent) {}

QString SelfTestPage::getSelftestInfo() {
    const server_answer_t result = server_call::Send("last_selftest", "journal_audit", "last_selftest", {});
    SetLastError(result.error);
    if (!result.Done()) return QString();
    const QJsonObject info{{"success", result.answer.value("result").toBool()},
                           {"time", result.answer.value("time").toString()},
                           {"integrity", result.answer.value("integrity").toBool()},
                           {"ravlo", result.answer.value("ravlo_status").toBool()}};
    return QString::fromUtf8(QJsonDocument(info).toJson(QJsonDocument::Indented));
}

void SelfTestPage::runSelfTest() {
    SetLastError(server_call::Send("selftest", "global_settings", "selftest", {}).error);
}

void SelfTestPage::SetLastError(const QString& error) {
    if (error == lastError_) return;
    lastError_ = error;
    emit lastErrorChanged();
}
