/*
 * Test helpers: SentData picks a fake server's recorded request data by page and action, keeping
 * arrival order; Value reads one row's value by role name.
 */
#include "model_test_support.h"

std::vector<QJsonObject> SentData(const FakeServer& server, const std::string& page,
                                  const std::string& action) {
    std::vector<QJsonObject> sent;
    for (const FakeServer::request_t& request : server.Requests()) {
        if (request.page == page && request.action == action) sent.push_back(request.data);
    }
    return sent;
}

QVariant Value(const QAbstractItemModel& model, int row, const QByteArray& roleName) {
    // An unknown role name looks up role -1.
    return model.data(model.index(row, 0), model.roleNames().key(roleName, -1));
}
