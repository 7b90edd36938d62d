#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

#include "rule_record.h"

// The rules of one listing with what a user staged over them: additions, and edits (order changes
// included) by rule id. It answers what the rows look like with the staging laid over the listed rules,
// whether anything is staged, and what goes to the server in which order; it neither shows nor sends.
//
// Rows are ordered by their order values, ties by rule id as the engine orders them; the rules made for
// one application (named "NAME[:app]") are one row, which the first of them gives its id and fields, and
// all of them their lists. Staged additions carry temporary ids of their own, below -1, so that each can
// be edited or dropped by itself; -1 names no rule.
class RuleStaging {
  public:
    // One row as shown: where it comes from and a copy of what it shows.
    struct row_t {
        bool added = false;  // a staged addition, else a listed row
        size_t index = 0;    // among the staged additions or the listed rows
        rule_record_t shown;
        bool merged = false;  // two or more application rules
        bool staged = false;  // an addition, or an edit of one of its rules, not sent yet
    };

    // One staged change as it goes to the server.
    struct change_t {
        QString action;      // the request's action: "add" or "edit"
        rule_record_t sent;  // an addition without an id: the server gives it one
        int stagedId = -1;   // the id it is staged under, an addition's temporary one
    };

    // What a deletion of rows comes to besides the staged additions it drops.
    struct deletion_t {
        // The listed rules to delete on the server: every rule of a merged row.
        std::vector<rule_record_t> members;
        // Why an id was not deleted.
        QStringList errors;
        bool dropped = false;  // a staged addition went
    };

    // Whether `name` may be given to a filter: one line with more than blanks, without the mark of the
    // filters made for an application (it would merge the filter into that application's row).
    static bool IsFilterName(const QString& name);

    // Takes the rules of a listing in place of the listed ones before; what is staged stays.
    void TakeListed(const std::vector<rule_record_t>& rules);
    // Drops the edits of the rules that the listing no longer holds.
    void ForgetUnlisted();
    void Cancel();
    bool IsModified() const { return !added_.empty() || !edits_.empty(); }

    // The rows in their order with the staging laid over them; those whose name contains `search` (in any
    // case) when it is not empty.
    std::vector<row_t> Rows(const QString& search) const;
    // Whether no other rule than that of `id` (staged ones included) has exactly that name.
    bool IsNameFree(const QString& name, int id) const;

    // Stages `rule` as a user filter of `fwmode` after all the others. False with `error` when its name is
    // not a filter name.
    bool Add(rule_record_t rule, int fwmode, QString& error);
    // Stages `rule` as the new fields of the row of `id`, and with `position` moves the row there among all
    // rows, renumbering the orders of the rows it moves past. False with `error` when there is no such row,
    // the row is a merged one, the position lies outside the rows or a new name is not a filter name.
    bool Edit(int id, rule_record_t rule, std::optional<int> position, QString& error);
    // Drops the staged additions of `ids` and tells what deleting the others takes.
    deletion_t Delete(const QList<qint32>& ids);

    // What applying sends: the additions in the order they were made, then the edits by id.
    std::vector<change_t> Changes() const;
    // Unstages a change that the server stored: an addition by its temporary id, an edit unless it was
    // changed again since it was sent.
    void Stored(const change_t& change);

  private:
    // The stored rules behind one row of the listing: one rule, or the rules of one application.
    struct listed_t {
        std::vector<rule_record_t> members;
        // What the row's name hides of the stored name: "[:app]" and what follows it.
        QString nameSuffix;
    };

    // A stored rule as it will be sent: its staged edit, else itself.
    const rule_record_t& Current(const rule_record_t& stored) const;
    row_t Row(bool added, size_t index) const;
    int NextOrder() const;
    // Moves the row of `id` to `position` of the sorted rows and renumbers the orders that must change.
    void MoveRow(int id, int position);
    void SetOrder(const row_t& row, int order);

    std::vector<listed_t> listed_;
    std::vector<rule_record_t> added_;
    std::map<int, rule_record_t> edits_;
    int nextTemporaryId_ = -2;
};
