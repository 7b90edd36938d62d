#pragma once

#include "double_table_model.h"

// The part of the rules and book models' doubles that their real base model has.
class BaseModelDouble : public DoubleTableModel {
    Q_OBJECT
    Q_PROPERTY(bool changedUnderEdits READ changedUnderEdits NOTIFY changedUnderEditsChanged)
  public:
    bool changedUnderEdits() const { return recorder_.Read<bool>("changedUnderEdits"); }

  public slots:
    void needUpdate() { recorder_.Call("needUpdate"); }

  signals:
    void changedUnderEditsChanged();

  protected:
    using DoubleTableModel::DoubleTableModel;
};
