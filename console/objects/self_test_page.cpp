#include "self_test_page.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "server_query.h"

SelfTestPage::SelfTestPage(QObject* parent) : QObject(parent) {}

QString SelfTestPage::getSelftestInfo() {
    const server_query::result_t result = server_query::Run("last_selftest", QStringLiteral("journal_audit"),
                                                            QStringLiteral("last_selftest"), QJsonObject());
    SetLastError(result.error);
    if (!result.ok) return QString();
    const QJsonObject info{{"success", result.answer.value("result").toBool()},
                           {"time", result.answer.value("time").toString()},
                           {"integrity", result.answer.value("integrity").toBool()},
                           {"ravlo", result.answer.value("ravlo_status").toBool()}};
    return QString::fromUtf8(QJsonDocument(info).toJson(QJsonDocument::Indented));
}

void SelfTestPage::runSelfTest() {
    const server_query::result_t result = server_query::Run("selftest", QStringLiteral("global_settings"),
                                                            QStringLiteral("selftest"), QJsonObject());
    SetLastError(result.error);
}

void SelfTestPage::SetLastError(const QString& error) {
    if (error == lastError_) return;
    lastError_ = error;
    emit lastErrorChanged();
}
