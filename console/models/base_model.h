#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <functional>

// The base of the models that reload by themselves when the server announces a replaced configuration
// (the rules and the reference books). Each derived model reloads its rows in FillData(). Any local user
// can raise that announcement (its folder is open to all), so it never costs the user what they staged:
// the rows are listed again around it, and changedUnderEdits tells the screens that the data changed
// under those edits.
class BaseModel : public QAbstractTableModel {
    Q_OBJECT
    // Whether the server replaced the configuration while changes were staged here; true until nothing
    // is staged any more (applied, cancelled or reloaded away).
    Q_PROPERTY(bool changedUnderEdits READ changedUnderEdits NOTIFY changedUnderEditsChanged)
  public:
    explicit BaseModel(QObject* parent = nullptr);

    // Reloads the rows from the server, dropping what is staged; the base has none.
    virtual void FillData();
    // Lists the rows again keeping what is staged: the base reloads. Empty on success, else why not.
    virtual QString refresh();
    // Whether changes are staged: the base stages none.
    virtual bool isModify() const;
    bool changedUnderEdits() const { return changedUnderEdits_; }

  public slots:
    void needUpdate();

  signals:
    void changedUnderEditsChanged();

  protected:
    // Changes the rows in place as one layout change: `change` rebuilds them, and each index that a view
    // holds on to (its current or selected row) follows its row by the key that `keyOf` gives every row,
    // before and after, or goes when its row is gone. Keys are unique among the rows.
    void ChangeLayout(const std::function<qint64(int row)>& keyOf, const std::function<void()>& change);

  private:
    void SetChangedUnderEdits(bool changed);

    bool changedUnderEdits_ = false;
};
