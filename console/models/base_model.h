#pragma once

#include <QAbstractTableModel>
#include <functional>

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

  protected:
    // Changes the rows in place as one layout change: `change` rebuilds them, and each index that a view
    // holds on to (its current or selected row) follows its row by the key that `keyOf` gives every row,
    // before and after, or goes when its row is gone. Keys are unique among the rows.
    void ChangeLayout(const std::function<qint64(int row)>& keyOf, const std::function<void()>& change);
};
