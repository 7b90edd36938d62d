#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "app_info.h"

class ListLoader;

// The programs that hold IPv4 sockets, one row per program name in name order, for the active-connections
// screen. The server runs a system tool for every list, which may take it half a minute: a load does not
// block the window, `busy` holds meanwhile and the rows shown stay until the new ones come (a failed load
// leaves none, and lastError says why). The search narrows what was loaded last, without asking the
// server again.
class ApplicationsModel : public QAbstractTableModel {
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // Why the last load failed; empty after one that did not.
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
  public:
    enum Roles {
        // The name followed by its process numbers: "sshd[812,901]".
        NameAppRole = Qt::UserRole,
        // The JSON text of the program's connections: [{"dst", "protocol", "src"}, ...].
        ConnAppRole,
    };

    explicit ApplicationsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void updateModel();
    // Shows the programs whose name contains `text` in any case; "" shows all.
    Q_INVOKABLE void searchApplication(const QString& text);

    bool busy() const;
    QString lastError() const;

  signals:
    void busyChanged();
    void lastErrorChanged();

  private:
    void Load();
    void Loaded(const QJsonArray& apps);
    void Search();

    QMap<QString, QList<AppInfo>> apps_;
    QString searchText_;
    QStringList shown_;
    ListLoader* loader_;
};
