#include "rule_staging.h"

#include <QSet>
#include <algorithm>
#include <limits>

#include "item_values.h"

namespace {

const QString kAppMark = QStringLiteral("[:app]");
// The class of the filters that users make; staged additions always belong to it.
constexpr int kUserFilters = 2;
// No rule has this id; a staged addition's temporary id lies below it.
constexpr int kNoRule = -1;
// The actions of the requests that store staged rules.
const QString kAdd = QStringLiteral("add");
const QString kEdit = QStringLiteral("edit");

int Clamped(qint64 order) {
    return int(std::clamp<qint64>(order, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

bool RuleStaging::IsFilterName(const QString& name) {
    return item_values::IsName(name) && !name.contains(kAppMark);
}

void RuleStaging::TakeListed(const std::vector<rule_record_t>& rules) {
    listed_.clear();
    // The rules of one application, by the name they share, in the order of those names.
    std::map<QString, listed_t> applications;
    for (const rule_record_t& rule : rules) {
        const int mark = rule.name.indexOf(kAppMark);
        if (mark <= 0) {
            listed_.push_back({{rule}, QString()});
            continue;
        }
        listed_t& application = applications[rule.name.left(mark)];
        if (application.members.empty()) application.nameSuffix = rule.name.mid(mark);
        application.members.push_back(rule);
    }
    for (auto& [name, application] : applications) listed_.push_back(std::move(application));
}

void RuleStaging::ForgetUnlisted() {
    QSet<int> ids;
    for (const listed_t& row : listed_) {
        for (const rule_record_t& member : row.members) ids.insert(member.id);
    }
    for (auto edit = edits_.begin(); edit != edits_.end();)
        edit = ids.contains(edit->first) ? std::next(edit) : edits_.erase(edit);
}

void RuleStaging::Cancel() {
    added_.clear();
    edits_.clear();
}

const rule_record_t& RuleStaging::Current(const rule_record_t& stored) const {
    const auto edit = edits_.find(stored.id);
    return edit == edits_.end() ? stored : edit->second;
}

RuleStaging::row_t RuleStaging::Row(bool added, size_t index) const {
    row_t row;
    row.added = added;
    row.index = index;
    if (added) {
        row.shown = added_[index];
        row.staged = true;
        return row;
    }
    const listed_t& listed = listed_[index];
    row.shown = Current(listed.members.front());
    if (!listed.nameSuffix.isEmpty() && row.shown.name.endsWith(listed.nameSuffix))
        row.shown.name.chop(listed.nameSuffix.size());
    for (size_t i = 1; i < listed.members.size(); ++i) {
        const rule_record_t& member = Current(listed.members[i]);
        row.shown.protocol += member.protocol;
        row.shown.src += member.src;
        row.shown.dst += member.dst;
        row.shown.timetable += member.timetable;
    }
    row.merged = listed.members.size() > 1;
    row.staged = std::any_of(listed.members.begin(), listed.members.end(),
                             [this](const rule_record_t& member) { return edits_.count(member.id) > 0; });
    return row;
}

std::vector<RuleStaging::row_t> RuleStaging::Rows(const QString& search) const {
    std::vector<row_t> rows;
    for (size_t i = 0; i < listed_.size(); ++i) rows.push_back(Row(false, i));
    for (size_t i = 0; i < added_.size(); ++i) rows.push_back(Row(true, i));
    // As the engine orders rules: by order, then by id; staged additions after the stored rules they tie
    // with, in the order they were made.
    std::stable_sort(rows.begin(), rows.end(), [](const row_t& a, const row_t& b) {
        if (a.shown.order != b.shown.order) return a.shown.order < b.shown.order;
        if (a.added != b.added) return b.added;
        return a.added ? a.index < b.index : a.shown.id < b.shown.id;
    });
    if (!search.isEmpty()) {
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&search](const row_t& row) {
                                      return !row.shown.name.contains(search, Qt::CaseInsensitive);
                                  }),
                   rows.end());
    }
    return rows;
}

bool RuleStaging::IsNameFree(const QString& name, int id) const {
    for (size_t i = 0; i < listed_.size(); ++i) {
        const row_t row = Row(false, i);
        if (row.shown.id != id && row.shown.name == name) return false;
    }
    for (const rule_record_t& rule : added_) {
        if (rule.id != id && rule.name == name) return false;
    }
    return true;
}

int RuleStaging::NextOrder() const {
    std::optional<qint64> last;
    const auto consider = [&last](int order) { last = std::max<qint64>(last.value_or(order), order); };
    for (const listed_t& row : listed_) {
        for (const rule_record_t& member : row.members) consider(Current(member).order);
    }
    for (const rule_record_t& rule : added_) consider(rule.order);
    return last ? Clamped(*last + 1) : 0;
}

bool RuleStaging::Add(rule_record_t rule, int fwmode, QString& error) {
    if (!IsFilterName(rule.name)) {
        error = QStringLiteral("Неверное название фильтра");
        return false;
    }
    rule.id = nextTemporaryId_--;
    rule.fwmode = fwmode;
    rule.fwtype = kUserFilters;
    rule.order = NextOrder();
    added_.push_back(rule);
    return true;
}

bool RuleStaging::Edit(int id, rule_record_t rule, std::optional<int> position, QString& error) {
    const auto added = std::find_if(added_.begin(), added_.end(),
                                    [id](const rule_record_t& staged) { return staged.id == id; });
    const auto listed = std::find_if(listed_.begin(), listed_.end(),
                                     [id](const listed_t& row) { return row.members.front().id == id; });
    if (id == kNoRule || (added == added_.end() && listed == listed_.end())) {
        error = QStringLiteral("Фильтр не найден");
        return false;
    }
    if (listed != listed_.end() && listed->members.size() > 1) {
        // Its fields are those of the first rule only, and its lists those of all: sent back, they would
        // give the first rule the lists of the whole group.
        error =
            QStringLiteral("Фильтр приложения из нескольких правил не изменяется: его можно только удалить");
        return false;
    }
    if (position && (*position < 0 || size_t(*position) >= listed_.size() + added_.size())) {
        error = QStringLiteral("Неверная позиция фильтра");
        return false;
    }
    const rule_record_t& current = added != added_.end() ? *added : Current(listed->members.front());
    // A name that came with the rule (one beginning with the mark is no application's) may stay.
    const QString shownName =
        added != added_.end() ? added->name : Row(false, size_t(listed - listed_.begin())).shown.name;
    if (rule.name != shownName && !IsFilterName(rule.name)) {
        error = QStringLiteral("Неверное название фильтра");
        return false;
    }
    rule.id = id;
    rule.fwmode = current.fwmode;
    rule.fwtype = current.fwtype;
    rule.order = current.order;
    if (added != added_.end()) {
        *added = rule;
    } else {
        // The screens show an application rule's name without its mark; stored, it keeps it.
        rule.name += listed->nameSuffix;
        edits_[id] = rule;
    }
    if (position) MoveRow(id, *position);
    return true;
}

void RuleStaging::MoveRow(int id, int position) {
    std::vector<row_t> rows = Rows(QString());
    const auto from =
        std::find_if(rows.begin(), rows.end(), [id](const row_t& row) { return row.shown.id == id; });
    if (from == rows.end() || from - rows.begin() == position) return;
    // The orders stay where they were and the rows take them in their new sequence; repeated orders are
    // made distinct, so that no tie can put a row back where it came from.
    std::vector<qint64> orders;
    for (const row_t& row : rows) orders.push_back(row.shown.order);
    const row_t moving = *from;
    rows.erase(from);
    rows.insert(rows.begin() + position, moving);
    qint64 previous = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const qint64 order = i == 0 ? orders[0] : std::max(orders[i], previous + 1);
        if (order != rows[i].shown.order) SetOrder(rows[i], Clamped(order));
        previous = order;
    }
}

void RuleStaging::SetOrder(const row_t& row, int order) {
    if (row.added) {
        added_[row.index].order = order;
        return;
    }
    // Every rule of a merged row moves with it.
    for (const rule_record_t& member : listed_[row.index].members) {
        rule_record_t moved = Current(member);
        moved.order = order;
        edits_[member.id] = moved;
    }
}

RuleStaging::deletion_t RuleStaging::Delete(const QList<qint32>& ids) {
    deletion_t deletion;
    QSet<int> handled;
    for (const int id : ids) {
        if (handled.contains(id)) continue;
        handled.insert(id);
        const auto added = std::find_if(added_.begin(), added_.end(),
                                        [id](const rule_record_t& staged) { return staged.id == id; });
        if (id != kNoRule && added != added_.end()) {
            // Never stored: it goes without a word to the server.
            added_.erase(added);
            deletion.dropped = true;
            continue;
        }
        const auto listed = std::find_if(listed_.begin(), listed_.end(),
                                         [id](const listed_t& row) { return row.members.front().id == id; });
        if (id == kNoRule || listed == listed_.end()) {
            deletion.errors << QStringLiteral("Фильтр %1 не найден").arg(id);
            continue;
        }
        // A merged row goes with every rule of its application.
        deletion.members.insert(deletion.members.end(), listed->members.begin(), listed->members.end());
    }
    return deletion;
}

std::vector<RuleStaging::change_t> RuleStaging::Changes() const {
    std::vector<change_t> changes;
    for (const rule_record_t& rule : added_) {
        rule_record_t sent = rule;
        sent.id = kNoRule;
        changes.push_back({kAdd, sent, rule.id});
    }
    for (const auto& [id, rule] : edits_) changes.push_back({kEdit, rule, id});
    return changes;
}

void RuleStaging::Stored(const change_t& change) {
    if (change.action == kAdd) {
        const int id = change.stagedId;
        added_.erase(std::remove_if(added_.begin(), added_.end(),
                                    [id](const rule_record_t& staged) { return staged.id == id; }),
                     added_.end());
        return;
    }
    const auto edit = edits_.find(change.stagedId);
    if (edit != edits_.end() && edit->second == change.sent) edits_.erase(edit);
}
