/*
 * Table model double for protocols with four roles. This double reloads its rows only in
 * updateData, while adding, editing and removing just record their arguments.
 */
#pragma once

#include <QList>

#include "double_table_model.h"

class ProtocolsModelDouble : public DoubleTableModel {
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  public:
    explicit ProtocolsModelDouble(QObject* parent = nullptr)
        : DoubleTableModel("ProtocolsModel", {"id", "name", "protocol", "desc"}, parent) {}

    Q_INVOKABLE void updateData() {
        recorder_.Call("updateData");
        Reload();
    }
    Q_INVOKABLE void addProtocol(const QString& name, const QString& protocol, const QString& ports,
                                 const QList<int>& childIds) {
        /* The child id list is wrapped with QVariant::fromValue so it is recorded as a single
           QList<int> value among the other arguments. */
        recorder_.Call("addProtocol", {name, protocol, ports, QVariant::fromValue(childIds)});
    }
    Q_INVOKABLE void removeProtocol(int id) { recorder_.Call("removeProtocol", {id}); }
    Q_INVOKABLE void editProtocol(int id, const QString& name, const QString& protocol, const QString& ports,
                                  const QList<int>& childIds) {
        recorder_.Call("editProtocol", {id, name, protocol, ports, QVariant::fromValue(childIds)});
    }

    bool busy() const { return recorder_.Read<bool>("busy"); }

  signals:
    void busyChanged();
};
