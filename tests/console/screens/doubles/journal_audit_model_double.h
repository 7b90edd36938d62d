/*
 * Table model double for the audit journal with twelve roles. updateData records the call and
 * reloads the rows within the same call, while the filter, search and sort methods only record
 * their arguments and change nothing shown. The mask property is a plain local value that is never
 * recorded, unlike busy and lastError, which read scripted values.
 */
#pragma once

#include "double_table_model.h"

// The answer scripted for getSrcNames is what getSrcNamesDone tells as the initiators, from the event loop;
// that scripted for "getSrcNames.events" is what it tells as the event types.
class JournalAuditModelDouble : public DoubleTableModel {
    Q_OBJECT
    Q_PROPERTY(int mask READ getMask WRITE setMask)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
  public:
    explicit JournalAuditModelDouble(QObject* parent = nullptr)
        : DoubleTableModel(
              "JournalAuditModel",
              {"id", "date", "subj", "obj", "cid", "csid", "cdesc", "tid", "tsid", "tdesc", "res", "arg"},
              parent) {}

    // Reloads synchronously, unlike the getSrcNames answer, so a test sees the new rows as soon as
    // the call returns.
    Q_INVOKABLE void updateData() {
        recorder_.Call("updateData");
        Reload();
    }
    Q_INVOKABLE void searchEvents(const QString& value) { recorder_.Call("searchEvents", {value}); }
    Q_INVOKABLE void setFilterAudit(const QString& src, int event, const QString& from, const QString& to) {
        recorder_.Call("setFilterAudit", {src, event, from, to});
    }
    Q_INVOKABLE void resetFilter() { recorder_.Call("resetFilter"); }
    Q_INVOKABLE void setSortDirection(int dir) { recorder_.Call("setSortDirection", {dir}); }
    Q_INVOKABLE void getSrcNames() {
        // Both answers are taken when the call is made and carried by value into the deferred
        // emission, so a script changed before the event loop turns does not alter what is told.
        const QString names = recorder_.Call<QString>("getSrcNames");
        const QString events = recorder_.Read<QString>("getSrcNames.events");
        recorder_.Later([this, names, events] { emit getSrcNamesDone(names, events); });
    }
    Q_INVOKABLE int getAuditMask() const { return recorder_.Call<int>("getAuditMask"); }
    Q_INVOKABLE bool validateTime(const QString& timeStr) const {
        return recorder_.Call<bool>("validateTime", {timeStr});
    }

    int getMask() const { return mask_; }
    void setMask(int mask) { mask_ = mask; }
    bool busy() const { return recorder_.Read<bool>("busy"); }
    QString lastError() const { return recorder_.Read<QString>("lastError"); }

  signals:
    void busyChanged();
    void lastErrorChanged();
    void getSrcNamesDone(const QString& names, const QString& events);

  private:
    int mask_ = 0;
};
