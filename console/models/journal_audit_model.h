#pragma once

#include <QAbstractTableModel>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

#include "console_audit_event_value.h"

class ListLoader;
class PendingRequests;
template <typename T>
class QFutureWatcher;

// The audit journal's rows for the audit-journal screen, loaded through the server's "journal_audit"
// page with one filter object: the search, the filter by initiator, event and time window, and the sort
// order each change only their own keys. A load asks for the newest kLimit rows that match (the journal
// may hold ten times as many), so a filter or a search reaches older rows through the server. Each change
// reloads without blocking the window: `busy` holds while a load is under way, and the rows shown stay
// until the new ones replace them (a failed load leaves none, and lastError says why). The rows are
// built off the GUI thread, ten thousand of them take as long as a tenth of a second, and freed there too.
class JournalAuditModel : public QAbstractTableModel {
    Q_OBJECT
    Q_PROPERTY(int mask READ getMask WRITE setMask)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // Why the last load failed; empty after one that did not.
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
  public:
    enum Roles {
        IdRole = Qt::UserRole,
        DateRole,
        SubjRole,
        ObjRole,
        CidRole,
        CsidRole,
        CdescRole,
        TidRole,
        TsidRole,
        TdescRole,
        ResRole,
        ArgRole,
    };
    static constexpr int kLimit = 10000;

    explicit JournalAuditModel(QObject* parent = nullptr);
    ~JournalAuditModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Reloads with the filter as it is.
    Q_INVOKABLE void updateData();
    // Rows whose user name, object, argument or event description contains `value` ("": all).
    Q_INVOKABLE void searchEvents(const QString& value);
    // Rows of the initiator named `src` ("Все" or "": anyone; "Система": the system), of the event code
    // `event` (0: any) with dates strictly between `from` and `to` ("yyyy-MM-dd HH:mm:ss").
    Q_INVOKABLE void setFilterAudit(const QString& src, int event, const QString& from, const QString& to);
    // Clears the initiator, event and time window; the search and the sort stay.
    Q_INVOKABLE void resetFilter();
    // 0/1 date, 2/3 event, 4/5 initiator, 6/7 object, each descending/ascending.
    Q_INVOKABLE void setSortDirection(int dir);
    // Asks for the initiators and the event types to filter by (one answer): getSrcNamesDone.
    Q_INVOKABLE void getSrcNames();
    Q_INVOKABLE int getAuditMask() const { return 0; }
    // Whether `timeStr` is a time of day written [[h]h:][m]m:][s]s.
    Q_INVOKABLE bool validateTime(const QString& timeStr) const;

    int getMask() const { return mask_; }
    // Stores the value and reloads; the filter does not use it.
    void setMask(int mask);
    bool busy() const;
    QString lastError() const;

    // The filter sent with every load.
    const QJsonObject& Filter() const { return filter_; }

  signals:
    void busyChanged();
    void lastErrorChanged();
    // Each as the JSON text of an array, empty when they could not be read: the initiators, and the event
    // types as the server stores them and the rows name them, {"code", "text"} in code order.
    void getSrcNamesDone(const QString& names, const QString& events);

  private:
    void Load();
    // Builds the rows of a load; a newer load's rows replace them before they are shown.
    void Loaded(const QJsonArray& rows);
    void Built();

    QList<AuditEventValue> rows_;
    int mask_ = 0;
    QJsonObject filter_;
    ListLoader* loader_;
    PendingRequests* requests_;
    // Watches the building of the newest load's rows; a newer load makes it forget an older one.
    QFutureWatcher<void>* builder_;
    // Where the newest load's rows are built, while they are; shared with the thread that builds them, so
    // that whichever lets go of them last frees them off the GUI thread.
    std::shared_ptr<QList<AuditEventValue>> building_;
};
