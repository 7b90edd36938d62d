/*
 * Rules table double whose rows depend on fwmode and fwtype. Each operation records its call and
 * then refreshes the view in one of three ways: Relayout at once for in-place changes, Reload at
 * once for updateData, or Reloaded, which defers both the reload and the ...Done signal to the
 * event loop. addRule and editRule relayout only when the scripted answer is true; the order edits
 * and the checks only record and answer.
 */
#pragma once

#include <QList>
#include <functional>

#include "base_model_double.h"

// Its rows are read with [fwmode, fwtype]: again after each operation that changes them in the real model,
// as a reset where the real model reloads (from the event loop, before the outcome is told, as the real
// model's answers come) and as a layout change where it changes them in place.
class RulesModelDouble : public BaseModelDouble {
    Q_OBJECT
    Q_PROPERTY(int fwmode READ fwmode WRITE setFwmode NOTIFY fwmodeChanged)
    Q_PROPERTY(int fwtype READ fwtype WRITE setFwtype NOTIFY fwtypeChanged)
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
  public:
    explicit RulesModelDouble(QObject* parent = nullptr)
        : BaseModelDouble(
              "RulesModel",
              {"name", "enabled", "action", "protocol", "src", "dst", "timetable", "id", "order", "app", "staged"},
              parent) {}

    int fwmode() const { return fwmode_; }
    // Setting a mode does not itself reread the rows; the new value takes effect at the next
    // reload or relayout that reads RowArguments.
    void setFwmode(int fwmode) {
        fwmode_ = fwmode;
        emit fwmodeChanged();
    }
    int fwtype() const { return fwtype_; }
    void setFwtype(int fwtype) {
        fwtype_ = fwtype;
        emit fwtypeChanged();
    }
    QString lastError() const { return recorder_.Read<QString>("lastError"); }

    Q_INVOKABLE bool addRule(const QString& rule) { return Changed(recorder_.Call<bool>("addRule", {rule})); }
    Q_INVOKABLE bool editRule(const QString& rule) {
        return Changed(recorder_.Call<bool>("editRule", {rule}));
    }
    Q_INVOKABLE void deleteRule(const QString& idx) {
        const QString error = recorder_.Call<QString>("deleteRule", {idx});
        // The error is captured now but told only after the reload, so a handler of deleteRuleDone
        // already sees the rows as they are after the deletion.
        Reloaded([this, error] { emit deleteRuleDone(error); });
    }
    Q_INVOKABLE void deleteRules(const QList<qint32>& idxs) {
        const QString error = recorder_.Call<QString>("deleteRules", {QVariant::fromValue(idxs)});
        Reloaded([this, error] { emit deleteRulesDone(error); });
    }
    Q_INVOKABLE void applyRules() {
        const QString error = recorder_.Call<QString>("applyRules");
        Reloaded([this, error] { emit applyRulesDone(error); });
    }
    Q_INVOKABLE bool checkName(const QString& name) const {
        return recorder_.Call<bool>("checkName", {name});
    }
    Q_INVOKABLE bool checkProtocolIsUnique(const QString& verifiableName, int id = -1) const {
        return recorder_.Call<bool>("checkProtocolIsUnique", {verifiableName, id});
    }
    Q_INVOKABLE bool isModify() const { return recorder_.Call<bool>("isModify"); }
    Q_INVOKABLE void cancelChanges() {
        recorder_.Call("cancelChanges");
        Relayout();
    }
    Q_INVOKABLE void updateData() {
        recorder_.Call("updateData");
        Reload();
    }
    Q_INVOKABLE void refresh() {
        recorder_.Call("refresh");
        // Defers a reload with nothing told after it, so the rows change only once the event loop
        // turns.
        Reloaded([] {});
    }
    Q_INVOKABLE void signalUpdate() {
        recorder_.Call("signalUpdate");
        Relayout();
    }
    // Answers from the double's own row count rather than from the script, so it agrees with the
    // rows the view shows.
    Q_INVOKABLE int countRows() const { return rowCount(); }
    Q_INVOKABLE bool startEditOrder() { return recorder_.Call<bool>("startEditOrder"); }
    Q_INVOKABLE bool moveElement(qint64 from, qint64 to) {
        return recorder_.Call<bool>("moveElement", {from, to});
    }
    Q_INVOKABLE void endEditOrder() { recorder_.Call("endEditOrder"); }
    Q_INVOKABLE void searchRules(const QString& search) {
        recorder_.Call("searchRules", {search});
        Relayout();
    }
    Q_INVOKABLE void resetSearch() {
        recorder_.Call("resetSearch");
        Relayout();
    }

  signals:
    void fwmodeChanged();
    void fwtypeChanged();
    void lastErrorChanged();
    void deleteRuleDone(const QString& error);
    void deleteRulesDone(const QString& error);
    void applyRulesDone(const QString& error);

  private:
    // Each row read receives these two values, e.g. the defaults give [0, 2] until a screen or
    // test sets the modes.
    QVariantList RowArguments() const override { return {fwmode_, fwtype_}; }
    // Relayouts only on a true answer, so a scripted failure leaves the rows as they were read;
    // the answer is passed through unchanged.
    bool Changed(bool done) {
        if (done) Relayout();
        return done;
    }
    // The rows read again and the outcome told, once control is back in the event loop.
    void Reloaded(std::function<void()> told) {
        recorder_.Later([this, told = std::move(told)] {
            Reload();
            told();
        });
    }

    int fwmode_ = 0;
    int fwtype_ = 2;
};
