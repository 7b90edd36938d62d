#pragma once

#include <QAbstractItemModel>
#include <QByteArray>
#include <QJsonObject>
#include <QTest>
#include <QVariant>
#include <string>
#include <vector>

#include "fake_server.h"

// The data of every request of `page` and `action` that the server got, in order.
std::vector<QJsonObject> SentData(const FakeServer& server, const std::string& page,
                                  const std::string& action);

// The value of the role named `roleName` in `row`.
QVariant Value(const QAbstractItemModel& model, int row, const QByteArray& roleName);

// Waits until a model that loads without blocking the window has its rows.
template <typename Model>
bool WaitLoaded(const Model& model) {
    return QTest::qWaitFor([&] { return !model.busy(); }, 5000);
}
