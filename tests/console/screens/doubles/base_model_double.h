#pragma once

#include "double_table_model.h"

// The part of the rules and book models' doubles that their real base model has.
class BaseModelDouble : public DoubleTableModel {
    Q_OBJECT
  public slots:
    void needUpdate() { recorder_.Call("needUpdate"); }

  protected:
    using DoubleTableModel::DoubleTableModel;
};
