#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "base_model.h"
#include "rule_record.h"
#include "server_call.h"

// The firewall rules of one network mode (`fwmode`) and one filter class (`fwtype`), as the filter screens
// show and edit them. Rows are ordered by their order values, ties by rule id as the engine orders them;
// the rules made for one application (named "NAME[:app]") show as one row. Additions and edits (order
// changes included) stay staged here until applyRules() sends them and asks the server to apply the rule
// set; deletions are sent at once.
//
// Staged additions carry temporary ids of their own, below -1, so that each can be edited or dropped by
// itself; -1 names no rule. The rows are one vector of descriptors holding copies, rebuilt after every
// change (the search's subset too), so that no row refers into a store that changed under it.
//
// Every answer of the server is examined: an operation that is refused reports the server's text as its
// result and in lastError, and a change the server refused stays staged after the reload that follows.
// Nothing waits for the server: the operations that send come back through their ...Done signals, and
// `busy` holds meanwhile. One sending operation at a time; what is staged while it runs stays staged.
class RulesModel : public BaseModel {
    Q_OBJECT
    Q_PROPERTY(int fwmode READ fwmode WRITE setFwmode NOTIFY fwmodeChanged)
    Q_PROPERTY(int fwtype READ fwtype WRITE setFwtype NOTIFY fwtypeChanged)
    // What the last operation reported: empty after a success, else why it failed.
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
  public:
    enum Role {
        kNameRole = Qt::UserRole,  // 256
        kEnabledRole,
        kActionRole,
        kProtocolRole,
        kSrcRole,
        kDstRole,
        kTimetableRole,
        kIdRole,
        kOrderRole,
        kAppRole,     // 265
        kStagedRole,  // a change of the row waits for applyRules()
    };

    explicit RulesModel(QObject* parent = nullptr);

    int fwmode() const { return fwmode_; }
    void setFwmode(int fwmode);
    int fwtype() const { return fwtype_; }
    void setFwtype(int fwtype);
    QString lastError() const { return lastError_; }

    // rule: {"action", "name", "enabled", "protocol", "src", "dst", "timetable"}, each list an array of
    // {"id": stored item id, ...}. Stages a user filter of this model's mode after all the others. False
    // (with lastError) when the rule cannot be read or its name is not one checkName() accepts.
    Q_INVOKABLE bool addRule(const QString& rule);
    // rule: "id" and the keys of addRule, with "new_order" the row the rule is to move to (ignored while a
    // search is active). Stages the change, and the order changes of the rows it moves past. A new name
    // must be one that checkName() accepts.
    Q_INVOKABLE bool editRule(const QString& rule);
    // Deletes the rule (or the merged rules of its row) on the server at once, applies the rule set and
    // reloads; a staged addition is dropped without any request. deleteRuleDone (deleteRulesDone) tells
    // the outcome: empty on success, else why not.
    Q_INVOKABLE void deleteRule(const QString& idx);
    Q_INVOKABLE void deleteRules(const QList<qint32>& idxs);
    // Sends the staged additions, then the staged edits by id, then "apply", and reloads: applyRulesDone.
    Q_INVOKABLE void applyRules();
    // Whether `name` may be given to a filter: one line with more than blanks, without the mark of the
    // filters made for an application (it would merge the filter into that application's row).
    Q_INVOKABLE bool checkName(const QString& name) const;
    // Whether no other rule of this model (staged ones included) has exactly that name.
    Q_INVOKABLE bool checkProtocolIsUnique(const QString& verifiableName, int id = -1) const;
    Q_INVOKABLE bool isModify() const override { return !added_.empty() || !edits_.empty(); }
    Q_INVOKABLE void cancelChanges();
    Q_INVOKABLE void updateData();
    // Tells the views to read every row again; nothing is reloaded.
    Q_INVOKABLE void signalUpdate();
    Q_INVOKABLE int countRows() const { return rowCount(); }
    // A preview of moving rows, for the edit form's arrows; the move itself is made by editRule. Off while a
    // search is active (false then).
    Q_INVOKABLE bool startEditOrder();
    Q_INVOKABLE bool moveElement(qint64 from, qint64 to);
    Q_INVOKABLE void endEditOrder();
    Q_INVOKABLE void searchRules(const QString& search);
    Q_INVOKABLE void resetSearch();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

  signals:
    void fwmodeChanged();
    void fwtypeChanged();
    void lastErrorChanged();
    // The outcome of each operation that sends: empty on success, else why not.
    void deleteRuleDone(const QString& error);
    void deleteRulesDone(const QString& error);
    void applyRulesDone(const QString& error);

  protected:
    void List(bool keepStaged) override;

  private:
    // The stored rules behind one row of the listing: one rule, or the rules of one application, the first
    // of which gives the row its id and fields.
    struct listed_t {
        std::vector<rule_record_t> members;
        // What the row's name hides of the stored name: "[:app]" and what follows it.
        QString nameSuffix;
    };
    // One row as shown: where it comes from and a copy of what it shows.
    struct row_t {
        bool added = false;  // a staged addition, else a listed row
        size_t index = 0;    // into added_ or listed_
        rule_record_t shown;
        bool merged = false;  // two or more application rules
        bool staged = false;  // an addition, or an edit of one of its rules, not sent yet
    };

    // What one sending operation came to, gathered from its answers as they come.
    struct sending_t {
        changes_outcome_t outcome;
        bool deleted = false;
        // The temporary ids of the additions stored, and the edits stored as they were sent.
        std::vector<int> storedAdditions;
        std::vector<rule_record_t> storedEdits;
    };

    // Takes in the rules of a list answer; with `keepStaged` the staged changes survive (those of rules
    // still listed). A list that the connection's end kept from coming changes nothing. The error of the
    // list, empty on success.
    QString Listed(const server_answer_t& listed, bool keepStaged);
    // Lists the rules after a sending operation, unless it was lost, and reports its outcome.
    void Conclude(const std::shared_ptr<sending_t>& sending, const std::function<void(const QString&)>& done);
    // Rebuilds the rows from the stores as a layout change; ends an order preview.
    void Relayout();
    std::vector<row_t> BuildRows() const;
    // A stored rule as it will be sent: its staged edit, else itself.
    const rule_record_t& Current(const rule_record_t& stored) const;
    row_t Row(bool added, size_t index) const;
    std::optional<rule_record_t> ReadRule(const QString& text, QJsonObject& object);
    // Moves the row of `id` to `position` of the sorted rows and renumbers the orders that must change.
    bool MoveRow(int id, int position);
    void SetOrder(const row_t& row, int order);
    int NextOrder() const;
    void Delete(const QList<qint32>& ids, const std::function<void(const QString&)>& done);
    // Whether a sending operation may start; else `done` is told why not.
    bool StartSending(const std::function<void(const QString&)>& done);
    QString Finish(const QString& error);

    int fwmode_ = 0;
    int fwtype_ = 2;
    QJsonObject request_;
    std::vector<listed_t> listed_;
    std::vector<rule_record_t> added_;
    std::map<int, rule_record_t> edits_;
    int nextTemporaryId_ = -2;
    QString search_;
    bool previewing_ = false;
    bool sending_ = false;
    std::vector<row_t> rows_;
    QString lastError_;
};
