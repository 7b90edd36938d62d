#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base_model.h"
#include "rule_record.h"
#include "rule_staging.h"
#include "server_call.h"

// The firewall rules of one network mode (`fwmode`) and one filter class (`fwtype`), as the filter screens
// show and edit them. Additions and edits (order changes included) stay staged in a RuleStaging, which
// orders the rows and merges the rules of one application, until applyRules() sends them and asks the
// server to apply the rule set; deletions are sent at once.
//
// The rows are one vector of descriptors holding copies, rebuilt after every change (the search's subset
// too), so that no row refers into a store that changed under it.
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
    Q_INVOKABLE bool isModify() const override { return staging_.IsModified(); }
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
    // What one sending operation came to, gathered from its answers as they come.
    struct sending_t {
        changes_outcome_t outcome;
        bool deleted = false;
        // The staged changes that the server stored, as they were sent.
        std::vector<RuleStaging::change_t> stored;
    };

    // Takes in the rules of a list answer; with `keepStaged` the staged changes survive (those of rules
    // still listed). A list that the connection's end kept from coming changes nothing. The error of the
    // list, empty on success.
    QString Listed(const server_answer_t& listed, bool keepStaged);
    // Posts each staged change; what the server stores is gathered in `sending`.
    void PostChanges(const std::shared_ptr<sending_t>& sending);
    // Posts the deletion of each of `members`, then "apply" when one was deleted, and concludes.
    void PostDeletions(const std::vector<rule_record_t>& members, const std::shared_ptr<sending_t>& sending,
                       const std::function<void(const QString&)>& done);
    // Asks the server to apply the rule set.
    void PostApply(const QString& operation, const std::shared_ptr<sending_t>& sending);
    // Lists the rules after a sending operation, unless it was lost, and reports its outcome.
    void Conclude(const std::shared_ptr<sending_t>& sending, const std::function<void(const QString&)>& done);
    // Rebuilds the rows from the staging as a layout change; ends an order preview.
    void Relayout();
    std::optional<rule_record_t> ReadRule(const QString& text, QJsonObject& object);
    void Delete(const QList<qint32>& ids, const std::function<void(const QString&)>& done);
    // Whether a sending operation may start; else `done` is told why not.
    bool StartSending(const std::function<void(const QString&)>& done);
    QString Finish(const QString& error);

    int fwmode_ = 0;
    int fwtype_ = 2;
    QJsonObject request_;
    RuleStaging staging_;
    QString search_;
    bool previewing_ = false;
    bool sending_ = false;
    std::vector<RuleStaging::row_t> rows_;
    QString lastError_;
};
