/*
 * Table model double for the event journal with ten roles. updateData reloads at once, listFilters
 * and listTimes answer later through signals, and counter is a plain local value. Setting counter
 * emits counterChanged even when the value is unchanged, while busy and lastError come from the
 * script.
 */
#pragma once

#include "double_table_model.h"

// The answers scripted for listFilters and listTimes are what their ...Done signals tell, from the event
// loop.
class JournalModelDouble : public DoubleTableModel {
    Q_OBJECT
    Q_PROPERTY(int counter READ counter WRITE setCounter NOTIFY counterChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
  public:
    explicit JournalModelDouble(QObject* parent = nullptr)
        : DoubleTableModel("JournalModel",
                           {"date", "src", "dst", "rid", "rname", "count", "raction", "protocol",
                            "protocolName", "filterable"},
                           parent) {}

    Q_INVOKABLE void updateData() {
        recorder_.Call("updateData");
        Reload();
    }
    Q_INVOKABLE void searchEvents(const QString& value) { recorder_.Call("searchEvents", {value}); }
    Q_INVOKABLE void setFilterEvents(const QString& nameFilter, const QString& action, const QString& from,
                                     const QString& to) {
        recorder_.Call("setFilterEvents", {nameFilter, action, from, to});
    }
    Q_INVOKABLE void resetFilter() { recorder_.Call("resetFilter"); }
    Q_INVOKABLE void setSortDirection(int dir) { recorder_.Call("setSortDirection", {dir}); }
    Q_INVOKABLE void listFilters() {
        const QString names = recorder_.Call<QString>("listFilters");
        recorder_.Later([this, names] { emit listFiltersDone(names); });
    }
    Q_INVOKABLE void listTimes(int ruleid, const QString& src, const QString& dst) {
        // Captures ruleid, src and dst with the scripted answer and echoes them in listTimesDone,
        // so a receiver can match each answer to its request when several are pending.
        const QVariant times = recorder_.Call<QVariant>("listTimes", {ruleid, src, dst});
        recorder_.Later([this, ruleid, src, dst, times] { emit listTimesDone(ruleid, src, dst, times); });
    }

    int counter() const { return counter_; }
    void setCounter(int counter) {
        counter_ = counter;
        // The signal carries text while the getter returns the int, e.g. setCounter(42) emits "42"
        // and counter() then gives 42.
        emit counterChanged(QString::number(counter));
    }
    bool busy() const { return recorder_.Read<bool>("busy"); }
    QString lastError() const { return recorder_.Read<QString>("lastError"); }

  public slots:
    // As a slot it can be connected to another object's signal; it only records the call and
    // leaves counter as it was.
    void updateCounter() { recorder_.Call("updateCounter"); }

  signals:
    void counterChanged(const QString& counter);
    void busyChanged();
    void lastErrorChanged();
    void listFiltersDone(const QString& names);
    void listTimesDone(int ruleid, const QString& src, const QString& dst, const QVariant& times);

  private:
    int counter_ = 0;
};
