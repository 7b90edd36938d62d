#include "rules_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <limits>

#include "console_log.h"
#include "item_values.h"
#include "pending_requests.h"
#include "rule_action.h"
#include "server_call.h"

namespace {

const QString kAppMark = QStringLiteral("[:app]");
// The views are lists: every field is a role of the one column.
constexpr int kColumns = 1;
// The class of the filters that users make; staged additions always belong to it.
constexpr int kUserFilters = 2;
// No rule has this id; a staged addition's temporary id lies below it.
constexpr int kNoRule = -1;
const QString kStillSending = QStringLiteral("Предыдущие изменения фильтров ещё отправляются");

// A whole number, as the server reads ids and orders.
std::optional<int> WholeNumber(const QJsonValue& value) {
    const int number = value.toInt(std::numeric_limits<int>::min());
    if (!value.isDouble() || number == std::numeric_limits<int>::min()) return std::nullopt;
    return number;
}

// The items picked for one list of a rule; an absent list is an empty one (any). Each names a stored item
// (-1 and below name none).
bool ReadItems(const QJsonObject& object, const char* key, QList<rule_item_t>& items) {
    const QJsonValue list = object.value(QLatin1String(key));
    if (list.isUndefined()) return true;
    if (!list.isArray()) return false;
    for (const QJsonValue& value : list.toArray()) {
        rule_item_t item;
        if (!rule_record::ItemFromJson(value, item) || item.id < 0) return false;
        items.append(item);
    }
    return true;
}

// The items of a list as the screens show them: the JSON text of [{"id", "name"}, ...].
QString ItemsText(const QList<rule_item_t>& items) {
    QJsonArray array;
    for (const rule_item_t& item : items) array.append(QJsonObject{{"id", item.id}, {"name", item.name}});
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
}

int Clamped(qint64 order) {
    return int(std::clamp<qint64>(order, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

RulesModel::RulesModel(QObject* parent) : BaseModel(parent), request_{{"fwmode", 0}, {"fwtype", 2}} {}

void RulesModel::setFwmode(int fwmode) {
    const bool changed = fwmode != fwmode_;
    fwmode_ = fwmode;
    request_.insert("fwmode", fwmode);
    if (changed) emit fwmodeChanged();
    FillData();
}

void RulesModel::setFwtype(int fwtype) {
    const bool changed = fwtype != fwtype_;
    fwtype_ = fwtype;
    request_.insert("fwtype", fwtype);
    if (changed) emit fwtypeChanged();
    FillData();
}

void RulesModel::updateData() {
    FillData();
}

void RulesModel::List(bool keepStaged) {
    Requests()->Post(
        "FillData", "rules", "list", request_,
        [this, keepStaged](const server_answer_t& listed) { Finish(Listed(listed, keepStaged)); });
}

bool RulesModel::checkName(const QString& name) const {
    return item_values::IsName(name) && !name.contains(kAppMark);
}

QString RulesModel::Listed(const server_answer_t& listed, bool keepStaged) {
    // The rows stay as they were: with the connection gone, taking the list in could only empty them.
    if (listed.Lost()) return listed.error;
    std::vector<listed_t> rules;
    // The rules of one application, by the name they share, in the order of those names.
    std::map<QString, listed_t> applications;
    for (const QJsonValue& value : listed.answer.value("rules").toArray()) {
        rule_record_t rule;
        QString error;
        if (!rule_record::FromJson(value.toObject(), rule, error)) {
            qCWarning(lcConsoleModels).noquote() << "A listed rule is left out:" << error;
            continue;
        }
        const int mark = rule.name.indexOf(kAppMark);
        if (mark <= 0) {
            rules.push_back({{rule}, QString()});
            continue;
        }
        listed_t& application = applications[rule.name.left(mark)];
        if (application.members.empty()) application.nameSuffix = rule.name.mid(mark);
        application.members.push_back(rule);
    }
    for (auto& [name, application] : applications) rules.push_back(std::move(application));

    beginResetModel();
    listed_ = std::move(rules);
    if (!keepStaged) {
        added_.clear();
        edits_.clear();
    } else if (listed.Done()) {
        QSet<int> ids;
        for (const listed_t& row : listed_) {
            for (const rule_record_t& member : row.members) ids.insert(member.id);
        }
        for (auto edit = edits_.begin(); edit != edits_.end();)
            edit = ids.contains(edit->first) ? std::next(edit) : edits_.erase(edit);
    }
    previewing_ = false;
    rows_ = BuildRows();
    endResetModel();
    return listed.Done() ? QString() : listed.error;
}

const rule_record_t& RulesModel::Current(const rule_record_t& stored) const {
    const auto edit = edits_.find(stored.id);
    return edit == edits_.end() ? stored : edit->second;
}

RulesModel::row_t RulesModel::Row(bool added, size_t index) const {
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

std::vector<RulesModel::row_t> RulesModel::BuildRows() const {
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
    if (!search_.isEmpty()) {
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [this](const row_t& row) {
                                      return !row.shown.name.contains(search_, Qt::CaseInsensitive);
                                  }),
                   rows.end());
    }
    return rows;
}

void RulesModel::Relayout() {
    ChangeLayout([this](int row) { return qint64(rows_[size_t(row)].shown.id); },
                 [this] {
                     previewing_ = false;
                     rows_ = BuildRows();
                 });
}

std::optional<rule_record_t> RulesModel::ReadRule(const QString& text, QJsonObject& object) {
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    object = document.object();
    rule_record_t rule;
    rule.action = object.value("action").toString().toUpper();
    rule.name = object.value("name").toString();
    rule.enabled = object.value("enabled").toBool();
    if (!document.isObject() || !rule_action::IsStoredWord(rule.action.toStdString()) ||
        !item_values::IsName(rule.name) || !ReadItems(object, "protocol", rule.protocol) ||
        !ReadItems(object, "src", rule.src) || !ReadItems(object, "dst", rule.dst) ||
        !ReadItems(object, "timetable", rule.timetable)) {
        Finish(QStringLiteral("Неверные данные фильтра"));
        qCWarning(lcConsoleModels).noquote() << "Refused filter: " + text;
        return std::nullopt;
    }
    return rule;
}

int RulesModel::NextOrder() const {
    std::optional<qint64> last;
    const auto consider = [&last](int order) { last = std::max<qint64>(last.value_or(order), order); };
    for (const listed_t& row : listed_) {
        for (const rule_record_t& member : row.members) consider(Current(member).order);
    }
    for (const rule_record_t& rule : added_) consider(rule.order);
    return last ? Clamped(*last + 1) : 0;
}

bool RulesModel::addRule(const QString& text) {
    QJsonObject object;
    std::optional<rule_record_t> rule = ReadRule(text, object);
    if (!rule) return false;
    if (!checkName(rule->name)) {
        Finish(QStringLiteral("Неверное название фильтра"));
        return false;
    }
    rule->id = nextTemporaryId_--;
    rule->fwmode = fwmode_;
    rule->fwtype = kUserFilters;
    rule->order = NextOrder();
    added_.push_back(*rule);
    Relayout();
    Finish(QString());
    return true;
}

bool RulesModel::editRule(const QString& text) {
    QJsonObject object;
    std::optional<rule_record_t> rule = ReadRule(text, object);
    if (!rule) return false;
    const std::optional<int> id = WholeNumber(object.value("id"));
    const auto added = std::find_if(added_.begin(), added_.end(),
                                    [&](const rule_record_t& staged) { return id && staged.id == *id; });
    const auto listed = std::find_if(listed_.begin(), listed_.end(), [&](const listed_t& row) {
        return id && row.members.front().id == *id;
    });
    if (!id || *id == kNoRule || (added == added_.end() && listed == listed_.end())) {
        Finish(QStringLiteral("Фильтр не найден"));
        return false;
    }
    if (listed != listed_.end() && listed->members.size() > 1) {
        // Its fields are those of the first rule only, and its lists those of all: sent back, they would
        // give the first rule the lists of the whole group.
        Finish(
            QStringLiteral("Фильтр приложения из нескольких правил не изменяется: его можно только удалить"));
        return false;
    }
    // Moves go by row, which only the whole list numbers; the rows of a search do not.
    std::optional<int> position;
    if (search_.isEmpty() && object.contains("new_order")) {
        position = WholeNumber(object.value("new_order"));
        if (!position || *position < 0 || size_t(*position) >= listed_.size() + added_.size()) {
            Finish(QStringLiteral("Неверная позиция фильтра"));
            return false;
        }
    }
    const rule_record_t& current = added != added_.end() ? *added : Current(listed->members.front());
    // A name that came with the rule (one beginning with the mark is no application's) may stay.
    const QString shownName =
        added != added_.end() ? added->name : Row(false, size_t(listed - listed_.begin())).shown.name;
    if (rule->name != shownName && !checkName(rule->name)) {
        Finish(QStringLiteral("Неверное название фильтра"));
        return false;
    }
    rule->id = *id;
    rule->fwmode = current.fwmode;
    rule->fwtype = current.fwtype;
    rule->order = current.order;
    if (added != added_.end()) {
        *added = *rule;
    } else {
        // The screens show an application rule's name without its mark; stored, it keeps it.
        rule->name += listed->nameSuffix;
        edits_[*id] = *rule;
    }
    if (position) MoveRow(*id, *position);
    Relayout();
    Finish(QString());
    return true;
}

bool RulesModel::MoveRow(int id, int position) {
    std::vector<row_t> rows = BuildRows();
    const auto from =
        std::find_if(rows.begin(), rows.end(), [id](const row_t& row) { return row.shown.id == id; });
    if (from == rows.end() || from - rows.begin() == position) return false;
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
    return true;
}

void RulesModel::SetOrder(const row_t& row, int order) {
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

void RulesModel::deleteRule(const QString& idx) {
    const auto done = [this](const QString& error) { emit deleteRuleDone(error); };
    bool number = false;
    const int id = idx.trimmed().toInt(&number);
    if (!number) {
        done(Finish(QStringLiteral("Фильтр не найден")));
        return;
    }
    Delete({id}, done);
}

void RulesModel::deleteRules(const QList<qint32>& idxs) {
    Delete(idxs, [this](const QString& error) { emit deleteRulesDone(error); });
}

bool RulesModel::StartSending(const std::function<void(const QString&)>& done) {
    if (sending_) {
        done(Finish(kStillSending));
        return false;
    }
    sending_ = true;
    return true;
}

void RulesModel::Delete(const QList<qint32>& ids, const std::function<void(const QString&)>& done) {
    if (!StartSending(done)) return;
    QStringList errors;
    QSet<int> handled;
    std::vector<rule_record_t> members;
    bool dropped = false;
    for (const int id : ids) {
        if (handled.contains(id)) continue;
        handled.insert(id);
        const auto added = std::find_if(added_.begin(), added_.end(),
                                        [id](const rule_record_t& staged) { return staged.id == id; });
        if (id != kNoRule && added != added_.end()) {
            // Never stored: it goes without a word to the server.
            added_.erase(added);
            dropped = true;
            continue;
        }
        const auto listed = std::find_if(listed_.begin(), listed_.end(),
                                         [id](const listed_t& row) { return row.members.front().id == id; });
        if (id == kNoRule || listed == listed_.end()) {
            errors << QStringLiteral("Фильтр %1 не найден").arg(id);
            continue;
        }
        // A merged row goes with every rule of its application.
        members.insert(members.end(), listed->members.begin(), listed->members.end());
    }
    if (members.empty()) {
        sending_ = false;
        if (dropped) Relayout();
        done(Finish(errors.join('\n')));
        return;
    }
    const auto sending = std::make_shared<sending_t>();
    sending->outcome.errors = errors;
    for (size_t i = 0; i < members.size(); ++i) {
        const bool last = i + 1 == members.size();
        Requests()->Post("deleteRule", "rules", "del", {{"id", members[i].id}},
                         [this, sending, name = members[i].name, last, done](const server_answer_t& answer) {
                             if (answer.Done()) {
                                 sending->deleted = true;
                             } else {
                                 sending->outcome.Failed(name, answer);
                             }
                             if (!last) return;
                             if (sending->deleted && !sending->outcome.lost) {
                                 Requests()->Post("deleteRule", "rules", "apply", QJsonObject(),
                                                  [sending](const server_answer_t& applied) {
                                                      if (!applied.Done())
                                                          sending->outcome.Failed(QString(), applied);
                                                  });
                             }
                             Conclude(sending, done);
                         });
    }
}

void RulesModel::applyRules() {
    const auto done = [this](const QString& error) { emit applyRulesDone(error); };
    if (!StartSending(done)) return;
    const auto sending = std::make_shared<sending_t>();
    for (const rule_record_t& rule : added_) {
        rule_record_t sent = rule;
        sent.id = kNoRule;
        Requests()->Post("applyRules", "rules", "add", rule_record::ToJson(sent),
                         [sending, id = rule.id, name = rule.name](const server_answer_t& answer) {
                             if (answer.Done()) {
                                 sending->storedAdditions.push_back(id);
                             } else {
                                 sending->outcome.Failed(name, answer);
                             }
                         });
    }
    for (const auto& [id, rule] : edits_) {
        Requests()->Post("applyRules", "rules", "edit", rule_record::ToJson(rule),
                         [sending, rule = rule](const server_answer_t& answer) {
                             if (answer.Done()) {
                                 sending->storedEdits.push_back(rule);
                             } else {
                                 sending->outcome.Failed(rule.name, answer);
                             }
                         });
    }
    Requests()->Post("applyRules", "rules", "apply", QJsonObject(),
                     [sending](const server_answer_t& applied) {
                         if (!applied.Done()) sending->outcome.Failed(QString(), applied);
                     });
    Conclude(sending, done);
}

void RulesModel::Conclude(const std::shared_ptr<sending_t>& sending,
                          const std::function<void(const QString&)>& done) {
    // Posted after the operation's own requests, so that its answer finds them all answered.
    Requests()->Post(
        "FillData", "rules", "list", request_, [this, sending, done](const server_answer_t& listed) {
            // What the server stored is no longer staged: an addition by its temporary id, an edit unless it
            // was changed again meanwhile. What it refused stays staged, shown beside what it stored.
            for (const int id : sending->storedAdditions) {
                added_.erase(std::remove_if(added_.begin(), added_.end(),
                                            [id](const rule_record_t& staged) { return staged.id == id; }),
                             added_.end());
            }
            for (const rule_record_t& stored : sending->storedEdits) {
                const auto edit = edits_.find(stored.id);
                if (edit != edits_.end() && edit->second == stored) edits_.erase(edit);
            }
            sending_ = false;
            // With the connection gone the rows stay as they were: a list could only empty them.
            if (sending->outcome.lost) {
                Relayout();
            } else if (const QString listError = Listed(listed, true); !listError.isEmpty()) {
                sending->outcome.errors << listError;
            }
            done(Finish(sending->outcome.Text()));
        });
}

bool RulesModel::checkProtocolIsUnique(const QString& verifiableName, int id) const {
    for (size_t i = 0; i < listed_.size(); ++i) {
        const row_t row = Row(false, i);
        if (row.shown.id != id && row.shown.name == verifiableName) return false;
    }
    for (const rule_record_t& rule : added_) {
        if (rule.id != id && rule.name == verifiableName) return false;
    }
    return true;
}

void RulesModel::cancelChanges() {
    added_.clear();
    edits_.clear();
    Relayout();
}

void RulesModel::signalUpdate() {
    ChangeLayout([this](int row) { return qint64(rows_[size_t(row)].shown.id); }, [] {});
}

bool RulesModel::startEditOrder() {
    if (!search_.isEmpty()) return false;
    previewing_ = true;
    return true;
}

bool RulesModel::moveElement(qint64 from, qint64 to) {
    const qint64 count = qint64(rows_.size());
    if (!previewing_ || from < 0 || from >= count || to < 0 || to >= count) return false;
    ChangeLayout([this](int row) { return qint64(rows_[size_t(row)].shown.id); },
                 [this, from, to] {
                     const row_t moving = rows_[size_t(from)];
                     rows_.erase(rows_.begin() + from);
                     rows_.insert(rows_.begin() + to, moving);
                 });
    return true;
}

void RulesModel::endEditOrder() {
    if (previewing_) Relayout();
}

void RulesModel::searchRules(const QString& search) {
    if (search.isEmpty()) {
        resetSearch();
        return;
    }
    search_ = search;
    Relayout();
}

void RulesModel::resetSearch() {
    search_.clear();
    Relayout();
}

int RulesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int RulesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant RulesModel::data(const QModelIndex& index, int role) const {
    if (role < Qt::UserRole) return QVariant();
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= kColumns) {
        qCWarning(lcConsoleModels).noquote()
            << QStringLiteral("Warning: %1, %2").arg(index.row()).arg(index.column());
        return QVariant();
    }
    const row_t& row = rows_[size_t(index.row())];
    switch (role) {
        case kNameRole:
            return row.shown.name;
        case kEnabledRole:
            return row.shown.enabled;
        case kActionRole:
            return row.shown.action;
        case kProtocolRole:
            return ItemsText(row.shown.protocol);
        case kSrcRole:
            return ItemsText(row.shown.src);
        case kDstRole:
            return ItemsText(row.shown.dst);
        case kTimetableRole:
            return ItemsText(row.shown.timetable);
        case kIdRole:
            return row.shown.id;
        case kOrderRole:
            return row.shown.order;
        case kAppRole:
            return row.merged ? 1 : 0;
        case kStagedRole:
            return row.staged;
        default:
            qCWarning(lcConsoleModels) << "Not supposed to happen";
            return QVariant();
    }
}

QHash<int, QByteArray> RulesModel::roleNames() const {
    // The rule's fields by the names of their keys on the socket.
    return {{kNameRole, "name"},
            {kEnabledRole, "enabled"},
            {kActionRole, "action"},
            {kProtocolRole, "protocol"},
            {kSrcRole, "src"},
            {kDstRole, "dst"},
            {kTimetableRole, "timetable"},
            {kIdRole, "id"},
            {kOrderRole, "order"},
            {kAppRole, "app"},
            {kStagedRole, "staged"}};
}

QString RulesModel::Finish(const QString& error) {
    if (error != lastError_) {
        lastError_ = error;
        emit lastErrorChanged();
    }
    return error;
}
