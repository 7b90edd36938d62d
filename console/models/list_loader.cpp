#include "list_loader.h"

#include <QDebug>

#include "server_call.h"
#include "wrap_tcp_client.h"

ListLoader::ListLoader(const QString& page, const QString& rowsKey, QObject* parent)
    : QObject(parent), page_(page), rowsKey_(rowsKey) {}

void ListLoader::Load(const QJsonObject& data) {
    if (busy_) {
        waiting_ = data;
        return;
    }
    Send(data);
}

void ListLoader::Send(const QJsonObject& data) {
    const std::shared_ptr<WrapTcpClient> client = server_call::Client();
    if (!client) {
        qWarning() << "Null http client";
        emit loaded(QJsonArray());
        SetBusy(false);
        return;
    }
    SetBusy(true);
    client->PostQuery(page_, QStringLiteral("list"), data, this,
                      [this](const QJsonObject& answer, const QString& error) { Received(answer, error); });
}

void ListLoader::Received(const QJsonObject& answer, const QString& error) {
    if (waiting_) {
        // This answer is already out of date.
        const QJsonObject next = *std::exchange(waiting_, std::nullopt);
        Send(next);
        return;
    }
    const QString failure = server_call::Failure(answer, error);
    if (!failure.isEmpty()) {
        qWarning().noquote() << "Error: " + failure;
        emit loaded(QJsonArray());
    } else {
        emit loaded(answer.value(rowsKey_).toArray());
    }
    SetBusy(false);
}

void ListLoader::SetBusy(bool busy) {
    if (busy_ == busy) return;
    busy_ = busy;
    emit busyChanged();
}
