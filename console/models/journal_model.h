#pragma once

#include <QAbstractTableModel>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>

#include "journal_event.h"

class ListLoader;
class PendingRequests;

// The traffic journal's groups for the traffic-journal screen, loaded through the server's "journal"
// page with one filter object that the screen's search, filter and sort operations change. Each change
// reloads without blocking the window: `busy` holds while a load is under way, and the rows shown stay
// until the new ones replace them (a failed load leaves none, and lastError says why). The rule names
// and a group's times are asked for the same way: each comes with its ...Done signal.
class JournalModel : public QAbstractTableModel {
    Q_OBJECT
    Q_PROPERTY(int counter READ counter WRITE setCounter NOTIFY counterChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // Why the last load failed; empty after one that did not.
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
  public:
    enum Roles {
        DateRole = Qt::UserRole,
        SrcRole,
        DstRole,
        RidRole,
        RnameRole,
        CountRole,
        ActionRole,
        ProtocolRole,
        // The protocol as the screen shows it (ip_protocol::Name).
        ProtocolNameRole,
        // Whether the row may be turned into a filter (ip_protocol::CanFilter).
        FilterableRole,
    };
    // The groups one load asks for, whatever the filter: the newest first unless sorted otherwise.
    static constexpr int kLimit = 1000;

    explicit JournalModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Reloads with the filter as it is.
    Q_INVOKABLE void updateData();
    // Groups whose source or destination contains `value`; drops the other filters and the sort.
    Q_INVOKABLE void searchEvents(const QString& value);
    // Groups of the rule named `nameFilter` ("Любой": any), of the action named `action` ("Любое": any;
    // "Блокирует", "Уведомляет", "Разрешает") with packets strictly between `from` and `to`
    // ("yyyy-MM-dd HH:mm:ss"); drops the search and the sort.
    Q_INVOKABLE void setFilterEvents(const QString& nameFilter, const QString& action, const QString& from,
                                     const QString& to);
    Q_INVOKABLE void resetFilter();
    // 0/1 protocol, 2/3 date, 4/5 action, each descending/ascending; the rest of the filter stays.
    Q_INVOKABLE void setSortDirection(int dir);
    // Asks for the rule names to filter by: listFiltersDone.
    Q_INVOKABLE void listFilters();
    // Asks for the times of one group's packets: listTimesDone.
    Q_INVOKABLE void listTimes(int ruleid, const QString& src, const QString& dst);

    int counter() const { return counter_; }
    void setCounter(int counter);
    bool busy() const;
    QString lastError() const;

    // The filter sent with every load.
    const QJsonObject& Filter() const { return filter_; }

  public slots:
    // Counts the journal's packets newer than the newest group loaded so far.
    void updateCounter();

  signals:
    void counterChanged(const QString& counter);
    void busyChanged();
    void lastErrorChanged();
    // The rule names as the JSON text of an array; empty when they could not be read.
    void listFiltersDone(const QString& names);
    // The times of the group asked for (a list of texts, the newest first); nothing when not read.
    void listTimesDone(int ruleid, const QString& src, const QString& dst, const QVariant& times);

  private:
    void Load();
    void Loaded(const QJsonArray& groups);

    QList<JournalEvent> rows_;
    QJsonObject filter_;
    QString lastSeen_;
    int counter_ = 0;
    ListLoader* loader_;
    PendingRequests* requests_;
};
