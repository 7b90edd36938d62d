#pragma once

#include <QAbstractTableModel>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <vector>

class PendingRequests;

// A protocol template with its child templates.
struct ProtocolValue {
    int id = -1;  // -1: not stored yet
    QString name;
    QString protocol;
    QString ports;
    QList<ProtocolValue> childs;

    // "PROTOCOL.PORTS;" followed by the descriptions of the children, depth first.
    QString Description() const;
};

// {"id" (0 when absent), "name", "protocol", "ports", "childs": [...]}.
ProtocolValue DeserializeProtocolValue(const QJsonObject& object);
// {"id", "name", "protocol", "ports"}, without the children.
QJsonObject SerializeProtocolValue(const ProtocolValue& value);

// The protocol templates of the page "protocols", which this system's server does not have: every request
// is answered "Page not found", so the model stays empty. No screen shows it; protocols are kept in the
// protocol reference book. Its requests are posted like every other model's.
class ProtocolsModel : public QAbstractTableModel {
    Q_OBJECT
    // While a request of the model waits for the server's answer.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  public:
    enum Role {
        kIdRole = Qt::UserRole,  // 256
        kNameRole,
        kProtocolRole,
        kDescriptionRole,
    };

    explicit ProtocolsModel(QObject* parent = nullptr);

    Q_INVOKABLE void updateData();
    Q_INVOKABLE void addProtocol(const QString& name, const QString& protocol, const QString& ports,
                                 const QList<int>& childIds);
    Q_INVOKABLE void removeProtocol(int id);
    // Changes nothing: the page has no such action.
    Q_INVOKABLE void editProtocol(int id, const QString& name, const QString& protocol, const QString& ports,
                                  const QList<int>& childIds);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void FillData();
    bool busy() const;

  signals:
    void busyChanged();

  private:
    std::vector<ProtocolValue> protocols_;
    PendingRequests* requests_;
};
