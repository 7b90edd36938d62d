/*
 * A table double whose two actions record their call and then read "ApplicationsModel.rows" again
 * at once, with a reset rather than a deferred reload.
 */
#pragma once

#include "double_table_model.h"

class ApplicationsModelDouble : public DoubleTableModel {
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
  public:
    explicit ApplicationsModelDouble(QObject* parent = nullptr)
        : DoubleTableModel("ApplicationsModel", {"nameApp", "connApp"}, parent) {}

    Q_INVOKABLE void updateModel() {
        recorder_.Call("updateModel");
        Reload();
    }
    Q_INVOKABLE void searchApplication(const QString& text) {
        recorder_.Call("searchApplication", {text});
        Reload();
    }

    /* Reads answers without recording them, so scripting "ApplicationsModel.busy" changes the
       value without adding a call; an unscripted property reads false or an empty string. */
    bool busy() const { return recorder_.Read<bool>("busy"); }
    QString lastError() const { return recorder_.Read<QString>("lastError"); }

  signals:
    void busyChanged();
    void lastErrorChanged();
};
