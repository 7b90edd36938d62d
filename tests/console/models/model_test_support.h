#pragma once

#include <QAbstractItemModel>
#include <QByteArray>
#include <QJsonObject>
#include <QTest>
#include <QVariant>
#include <string>
#include <vector>

#include "fake_server.h"
#include "waiting.h"

// The data of every request of `page` and `action` that the server got, in order.
std::vector<QJsonObject> SentData(const FakeServer& server, const std::string& page,
                                  const std::string& action);

// The value of the role named `roleName` in `row`.
QVariant Value(const QAbstractItemModel& model, int row, const QByteArray& roleName);
