#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <functional>
#include <optional>

class PendingRequests;

// The base of the models that reload by themselves when the server announces a replaced configuration
// (the rules and the reference books). Each derived model lists its rows in List(). The server announces
// every import of the central settings file, whatever a user has staged here, so the announcement never
// costs the user what they staged: the rows are listed again around it, and changedUnderEdits tells the
// screens that the data changed under those edits. Nothing here waits for the server: requests are posted
// through Requests(), and `busy` holds until their answers are in.
class BaseModel : public QAbstractTableModel {
    Q_OBJECT
    // While a request of the model waits for the server's answer.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // Whether the server replaced the configuration while changes were staged here; true until nothing
    // is staged any more (applied, cancelled or reloaded away).
    Q_PROPERTY(bool changedUnderEdits READ changedUnderEdits NOTIFY changedUnderEditsChanged)
  public:
    explicit BaseModel(QObject* parent = nullptr);

    // Lists the rows again, dropping what is staged.
    virtual void FillData();
    // Lists the rows again keeping what is staged: for rows stored by another way (the filter creator, the
    // port hiding) or a configuration the server replaced. A failure shows in lastError.
    Q_INVOKABLE void refresh();
    // Whether changes are staged: the base stages none.
    virtual bool isModify() const;
    bool busy() const;
    bool changedUnderEdits() const { return changedUnderEdits_; }

  public slots:
    void needUpdate();

  signals:
    void busyChanged();
    void changedUnderEditsChanged();

  protected:
    // Lists the rows: once for every call made in one turn of the event loop (a screen sets several
    // properties of a new model at once), with what the model asks for by then. Staged changes survive
    // when every call keeps them.
    void ScheduleList(bool keepStaged);
    // Posts the model's list request; the base lists nothing.
    virtual void List(bool keepStaged);
    PendingRequests* Requests() const { return requests_; }

    // Changes the rows in place as one layout change: `change` rebuilds them, and each index that a view
    // holds on to (its current or selected row) follows its row by the key that `keyOf` gives every row,
    // before and after, or goes when its row is gone. Keys are unique among the rows.
    void ChangeLayout(const std::function<qint64(int row)>& keyOf, const std::function<void()>& change);

  private:
    void ListScheduled();
    void SetChangedUnderEdits(bool changed);

    PendingRequests* requests_;
    // A list asked for in this turn of the event loop, and whether it keeps what is staged.
    std::optional<bool> scheduled_;
    bool changedUnderEdits_ = false;
};
