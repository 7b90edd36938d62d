#pragma once

#include "double_table_model.h"

// The part of the rules and book models' doubles that their real base model has.
class BaseModelDouble : public DoubleTableModel {
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool changedUnderEdits READ changedUnderEdits NOTIFY changedUnderEditsChanged)
  public:
    bool busy() const { return recorder_.Read<bool>("busy"); }
    bool changedUnderEdits() const { return recorder_.Read<bool>("changedUnderEdits"); }

  public slots:
    void needUpdate() { recorder_.Call("needUpdate"); }

  signals:
    void busyChanged();
    void changedUnderEditsChanged();

  protected:
    using DoubleTableModel::DoubleTableModel;
};
