/*
 * Holds the protocol templates of the "protocols" page as a flat list of top-level values. Each
 * value carries its child templates, read recursively from the answer. Description flattens that
 * tree into one text per row. All requests go through PendingRequests. FillData replaces the rows
 * with whatever the answer lists. Adding chains the steps: store the template, link each child to
 * the new id, then reload.
 */
#include "protocols_model.h"

#include <QJsonArray>

#include "console_log.h"
#include "pending_requests.h"

namespace {

constexpr int kColumns = 4;
const QString kPage = QStringLiteral("protocols");

}  // namespace

QString ProtocolValue::Description() const {
    // For protocol "tcp", ports "80" and one child "udp", "53", the result is "tcp.80;udp.53;".
    QString description = protocol + '.' + ports + ';';
    for (const ProtocolValue& child : childs) description += child.Description();
    return description;
}

ProtocolValue DeserializeProtocolValue(const QJsonObject& object) {
    ProtocolValue value;
    value.id = object.value("id").toInt();
    value.name = object.value("name").toString();
    value.protocol = object.value("protocol").toString();
    value.ports = object.value("ports").toString();
    for (const QJsonValue& child : object.value("childs").toArray())
        value.childs.append(DeserializeProtocolValue(child.toObject()));
    return value;
}

QJsonObject SerializeProtocolValue(const ProtocolValue& value) {
    // Carries the id but not the children, which are linked by separate "add_child" requests.
    return {{"id", value.id}, {"name", value.name}, {"protocol", value.protocol}, {"ports", value.ports}};
}

ProtocolsModel::ProtocolsModel(QObject* parent)
    : QAbstractTableModel(parent), requests_(new PendingRequests(this)) {
    connect(requests_, &PendingRequests::busyChanged, this, &ProtocolsModel::busyChanged);
    FillData();
}

bool ProtocolsModel::busy() const {
    return requests_->Busy();
}

void ProtocolsModel::FillData() {
    // Does not check Done. With no "protocols" array in the answer, toArray gives an empty one and
    // the model ends empty.
    requests_->Post("FillData", kPage, "list", QJsonObject(), [this](const server_answer_t& listed) {
        beginResetModel();
        protocols_.clear();
        for (const QJsonValue& value : listed.answer.value("protocols").toArray())
            protocols_.push_back(DeserializeProtocolValue(value.toObject()));
        endResetModel();
    });
}

void ProtocolsModel::updateData() {
    FillData();
}

void ProtocolsModel::addProtocol(const QString& name, const QString& protocol, const QString& ports,
                                 const QList<int>& childIds) {
    ProtocolValue value;
    value.name = name;
    value.protocol = protocol;
    value.ports = ports;
    QJsonObject data = SerializeProtocolValue(value);
    // The page assigns the id, so the default -1 is never sent.
    data.remove("id");
    requests_->Post("addProtocol", kPage, "add", data, [this, childIds](const server_answer_t& added) {
        // A failed add links no children and does not reload.
        if (!added.Done()) return;
        const int id = added.answer.value("id").toInt();
        // Each child is linked to the id just returned, and the answers to these requests are
        // ignored.
        for (const int child : childIds) {
            requests_->Post("addProtocol", kPage, "add_child", {{"parent", id}, {"child", child}},
                            [](const server_answer_t&) {});
        }
        // Posted after the children, so that it lists them.
        FillData();
    });
}

void ProtocolsModel::removeProtocol(int id) {
    // No reload follows, so the row stays until updateData or another FillData.
    requests_->Post("removeProtocol", kPage, "del", {{"id", id}}, [](const server_answer_t&) {});
}

void ProtocolsModel::editProtocol(int, const QString&, const QString&, const QString&, const QList<int>&) {}

int ProtocolsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(protocols_.size());
}

int ProtocolsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant ProtocolsModel::data(const QModelIndex& index, int role) const {
    if (role < Qt::UserRole) return QVariant();
    // The row range is checked against the top-level count. isValid rules out negative rows and
    // columns before the size_t cast below.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= kColumns) {
        qCWarning(lcConsoleModels).noquote()
            << QStringLiteral("Warning: %1, %2").arg(index.row()).arg(index.column());
        return QVariant();
    }
    const ProtocolValue& value = protocols_[size_t(index.row())];
    switch (role) {
        case kIdRole:
            return value.id;
        case kNameRole:
            return value.name;
        case kProtocolRole:
            return value.protocol;
        case kDescriptionRole:
            // Rebuilt on every call by walking the whole subtree.
            return value.Description();
        default:
            qCWarning(lcConsoleModels) << "Not supposed to happen";
            return QVariant();
    }
}

QHash<int, QByteArray> ProtocolsModel::roleNames() const {
    return {{kIdRole, "id"}, {kNameRole, "name"}, {kProtocolRole, "protocol"}, {kDescriptionRole, "desc"}};
}
