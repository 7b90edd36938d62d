#pragma once

#include <QAbstractTableModel>

// The base of the models that reload by themselves when the server announces a replaced configuration
// (the rules and the reference books). Each derived model reloads its rows in FillData().
class BaseModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit BaseModel(QObject* parent = nullptr);

    // Reloads the rows from the server; the base has none.
    virtual void FillData();

  public slots:
    void needUpdate();
};
